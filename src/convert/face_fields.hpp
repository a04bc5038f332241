// The fields of one brush face that end up in a CSV row, as the face
// readers leave them for the row writers, and the forms a face line may
// be written in.
#pragma once

#include <cstdint>
#include <string_view>

namespace facetab {

struct FaceFields {
    std::string_view texture;  // points into the parsed line
    float h_shift = 0;
    float v_shift = 0;
    float rotate = 0;
    float h_stretch = 0;
    float v_stretch = 0;
    std::int32_t content = 0;
    std::int32_t surface = 0;
    std::int32_t value = 0;
    // Set only by the whole-line reader, when the line holds neither ','
    // nor '"': the texture is then written verbatim and the line cannot
    // hold the classname key.
    bool quote_free = false;
};

// The forms of face line editors write.
enum class FaceForm {
    none,         // not a face line in any form
    standard,     // the form above: shift, rotation, stretch and three integers
    no_integers,  // the same without the three integers: nothing but white
                  // space after the stretches; content, surface, value 0
    valve,        // Valve 220: "[ ux uy uz uoff ] [ vx vy vz voff ]" after
                  // the texture, then rotation, two scales and, optionally
                  // (then nothing but white space after the scales), the
                  // three integers
};

}  // namespace facetab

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
    // The line leaves out the three integers (a form that may): with the
    // `all` rules the texture's defaults take their place.
    bool integers_left_out = false;
    // Cells the row leaves empty, as the bits below; 0 for nearly every row.
    std::uint8_t empty_cells = 0;
};

// The bits of FaceFields::empty_cells.
inline constexpr std::uint8_t empty_flag_cells = 1;  // surf, content, value
inline constexpr std::uint8_t empty_texture_numbers =
    2;  // shifts, rotation, stretches

// The forms of face line editors write.
enum class FaceForm {
    none,             // not a face line in any form
    standard,         // the form above: shift, rotation, stretch and three integers
    no_integers,      // the same without the three integers: nothing but white
                      // space, or white space and a comment, after the
                      // stretches; content, surface, value 0
    valve,            // Valve 220: "[ ux uy uz uoff ] [ vx vy vz voff ]" after
                      // the texture, then rotation, two scales and, optionally
                      // (then nothing but white space, or white space and a
                      // comment, after the scales), the three integers
    brush_primitive,  // inside a brushDef block: "( ( a b c ) ( d e f ) )"
                      // after the points, then the texture and, optionally,
                      // the three integers; no shift, rotation or stretch
};

}  // namespace facetab

// What a conversion is asked to do: the CSV layout and the reading rules,
// chosen by the option words. One value of it travels from the command
// line to the scanner and the row writer.
#pragma once

namespace facetab {

struct ConvertOptions {
    bool full = false;  // texture shift, rotation, stretch and face value too
    bool hex = false;   // flags as hex numbers instead of names
    // Every face of every brush: also brushes without a marker comment,
    // faces without the three trailing integers and faces in the Valve
    // 220 form.
    bool all = false;
};

}  // namespace facetab

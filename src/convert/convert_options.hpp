// What a conversion is asked to do: the CSV layout, chosen by the option
// words. One value of it travels from the command line to the row writer.
#pragma once

namespace facetab {

struct ConvertOptions {
    bool full = false;  // texture shift, rotation, stretch and face value too
    bool hex = false;   // flags as hex numbers instead of names
};

}  // namespace facetab

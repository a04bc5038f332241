/*
 * Works on the text of the name alone, without looking at the disk: "a.MAP" gives "a.MAP.csv".
 */
#include "cli/output_name.hpp"

namespace facetab {

std::string output_name(std::string_view input)
{
    std::string name(input);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && name.compare(dot, std::string::npos, ".map") == 0) {
        name.replace(dot, std::string::npos, ".csv");
    } else {
        name += ".csv";
    }
    return name;
}

}  // namespace facetab

#include "csv_layouts.hpp"

#include "convert.hpp"

namespace facetab {

std::string_view header_line(bool full, bool hex) noexcept
{
    if (full) {
        return hex ? "classname,brush,texture,h_shift,v_shift,rotate,"
                     "h_stretch,v_stretch,surf_hex,content_hex,value"
                   : "classname,brush,texture,h_shift,v_shift,rotate,"
                     "h_stretch,v_stretch,surf,content,value";
    }
    return hex ? "classname,brush,texture,surf_hex,content_hex"
               : "classname,brush,texture,surf,content";
}

void append_csv_field(std::string& out, std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

}  // namespace facetab

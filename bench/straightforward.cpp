/*
 * Turns a brush map into CSV rows in one pass, one line at a time. The classname, the brush number
 * and whether a brush is open carry over from line to line: a marker comment opens a brush, a
 * closing brace ends it, and face lines in between become rows. The tests on a line run in a fixed
 * order, because markers, comments and braces share first characters. Flag words are written as
 * joined names or as hex.
 */
#include "straightforward.hpp"

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "facetab/csv/flag_names.hpp"

namespace facetab_bench {

namespace {

constexpr int max_line = 1024;

// The names joined with strcat, one bit after another.
void flag_names(std::string_view (*name)(unsigned) noexcept, int flags, char* out)
{
    // The names are appended to what `out` holds, so it has to start as an empty string.
    out[0] = '\0';
    const auto bits = static_cast<std::uint32_t>(flags);
    for (unsigned bit = 0; bit < 32; ++bit) {
        if ((bits >> bit) & 1u) {
            std::strncat(out, name(bit).data(), name(bit).size());
            std::strcat(out, "&");
        }
    }
    // Each name brought its own '&', so the last one is cut off: bits 0 and 2 give two names and
    // two '&', and the second '&' becomes the NUL.
    const std::size_t length = std::strlen(out);
    if (length == 0) {
        std::strcpy(out, "0");
    } else {
        out[length - 1] = '\0';
    }
}

bool is_marker(const char* text)
{
    return strncasecmp(text, "// brush", 8) == 0 ||
           strncasecmp(text, "{ //brush", 9) == 0 ||
           strncasecmp(text, "; Brush", 7) == 0;
}

// Casting a float outside int's range is undefined, so such values give INT32_MIN, and so does
// NaN, which fails both comparisons. The upper bound is exclusive because 2147483648 is one past
// the largest int. So -3.9 gives -3, and 3e9 gives INT32_MIN.
int truncated(float value)
{
    return value >= -2147483648.0f && value < 2147483648.0f ? static_cast<int>(value)
                                                            : INT32_MIN;
}

}  // namespace

bool convert_straightforward(const std::string& in_path, const std::string& out_path,
                             bool full, bool hex)
{
    std::FILE* in = std::fopen(in_path.c_str(), "r");
    std::FILE* out = std::fopen(out_path.c_str(), "w");
    if (in == nullptr || out == nullptr) {
        if (in != nullptr) {
            std::fclose(in);
        }
        if (out != nullptr) {
            std::fclose(out);
        }
        return false;
    }
    std::fputs(full ? (hex ? "classname,brush,texture,h_shift,v_shift,rotate,h_stretch,"
                             "v_stretch,surf_hex,content_hex,value\n"
                           : "classname,brush,texture,h_shift,v_shift,rotate,h_stretch,"
                             "v_stretch,surf,content,value\n")
                    : (hex ? "classname,brush,texture,surf_hex,content_hex\n"
                           : "classname,brush,texture,surf,content\n"),
               out);
    char line[max_line];
    char classname[max_line] = "worldspawn";
    char texture[max_line];
    char surf[max_line];
    char content[max_line];
    char row[5 * max_line];  // room for every field at its longest
    int brush = -1;
    bool in_brush = false;
    while (std::fgets(line, sizeof line, in) != nullptr) {
        const char* text = line;
        while (*text == ' ' || (*text >= '\t' && *text <= '\r')) {
            ++text;
        }
        const char c = *text;
        // This comes before the comment and '{' tests below, which would otherwise drop the marker
        // lines.
        if ((c == ';' || c == '/' || c == '{') && is_marker(text)) {
            in_brush = true;
            int number = 0;
            // sscanf matches letters by case, unlike is_marker, hence the two spellings. A marker
            // without a number read here still opens the brush, and `brush` keeps its value.
            if (std::sscanf(text, "// brush %d", &number) == 1 ||
                std::sscanf(text, "// Brush %d", &number) == 1 ||
                std::sscanf(text, "{ //brush %d", &number) == 1 ||
                std::sscanf(text, "; Brush %d", &number) == 1) {
                brush = number;
            }
            continue;
        }
        if (c == ';' || c == '/') {
            continue;
        }
        if (std::strstr(text, "\"classname\"") != nullptr) {
            std::sscanf(text, "\"classname\" \"%1023[^\"]\"", classname);
            continue;
        }
        if (!in_brush || c == '{') {
            continue;
        }
        if (c == '}') {
            in_brush = false;
            continue;
        }
        float p[9];
        float shift_x = 0, shift_y = 0, rotation = 0, scale_x = 0, scale_y = 0;
        int content_flags = 0, surface_flags = 0, value = 0;
        // Nine coordinates, the texture, five texture numbers and three integers make 18; a line
        // that gives fewer makes no row. The content flags come before the surface flags here, but
        // after them in a row.
        if (std::sscanf(
                text,
                " ( %f %f %f ) ( %f %f %f ) ( %f %f %f ) %1023s %f %f %f %f %f %d %d %d",
                &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7], &p[8],
                texture, &shift_x, &shift_y, &rotation, &scale_x, &scale_y,
                &content_flags, &surface_flags, &value) != 18) {
            continue;
        }
        if (hex) {
            // %x takes an unsigned value: -1 is written as 0xffffffff.
            std::snprintf(surf, sizeof surf, "0x%x",
                          static_cast<unsigned>(surface_flags));
            std::snprintf(content, sizeof content, "0x%x",
                          static_cast<unsigned>(content_flags));
        } else {
            flag_names(facetab::surface_flag_name, surface_flags, surf);
            flag_names(facetab::content_flag_name, content_flags, content);
        }
        if (full) {
            std::snprintf(row, sizeof row, "%s,%d,%s,%d,%d,%d,%.6f,%.6f,%s,%s,%d\n",
                          classname, brush, texture, truncated(shift_x),
                          truncated(shift_y), truncated(rotation),
                          static_cast<double>(scale_x), static_cast<double>(scale_y),
                          surf, content, value);
        } else {
            std::snprintf(row, sizeof row, "%s,%d,%s,%s,%s\n", classname, brush,
                          texture, surf, content);
        }
        std::fputs(row, out);
    }
    std::fclose(in);
    // fclose writes out what stdio still buffers, so a failure in that last write also makes the
    // result false.
    return std::fclose(out) == 0;
}

}  // namespace facetab_bench

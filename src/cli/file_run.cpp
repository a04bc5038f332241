#include "cli/file_run.hpp"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/console.hpp"
#include "cli/console_text.hpp"
#include "facetab/run/map_file.hpp"

namespace facetab {

namespace {

// One note: `one` when a single thing is meant, else `many` with the
// count; nothing for a count of 0.
void add_note(std::string& text, std::uint64_t count, const char* one, const char* many)
{
    if (count == 1) {
        text += one;
    } else if (count != 0) {
        char line[256];
        std::snprintf(line, sizeof line, many, static_cast<unsigned long long>(count));
        text += line;
    }
}

// The note on the textures that were not found: the first few names in
// the order the map first uses them, and how many more there are.
void add_missing_textures(std::string& text, const std::vector<std::string>& names)
{
    constexpr std::size_t listed = 10;
    if (names.empty()) {
        return;
    }
    text += names.size() == 1 ? std::string("Note: 1 texture was not found: ")
                              : "Note: " + std::to_string(names.size()) +
                                    " textures were not found: ";
    for (std::size_t i = 0; i < names.size() && i < listed; ++i) {
        text += i == 0 ? "" : ", ";
        text += names[i];
    }
    if (names.size() > listed) {
        text += ", and " + std::to_string(names.size() - listed) + " more";
    }
    text += '\n';
}

}  // namespace

std::string notes_text(const FaceCounts& faces)
{
    std::string text;
    add_note(text, faces.passed_over,
             "Note: 1 face was not converted (Valve 220 form, no trailing integers, "
             "no brush marker, or brush primitive); add the word all to convert it.\n",
             "Note: %llu faces were not converted (Valve 220 form, no trailing "
             "integers, no brush marker, or brush primitive); add the word all to "
             "convert them.\n");
    if (faces.textures_searched) {
        add_note(text, faces.flags_unknown,
                 "Note: 1 face takes its flags from a texture that was not found; "
                 "its flag cells are empty.\n",
                 "Note: %llu faces take their flags from textures that were not "
                 "found; their flag cells are empty.\n");
    } else {
        add_note(text, faces.flags_unknown,
                 "Note: 1 face takes its flags from its texture, and no texture "
                 "folder was found; name the game directory with --textures DIR.\n",
                 "Note: %llu faces take their flags from their textures, and no "
                 "texture folder was found; name the game directory with "
                 "--textures DIR.\n");
    }
    add_missing_textures(text, faces.missing_textures.names());
    add_note(text, faces.patches,
             "Note: 1 patch is not converted (it has no faces).\n",
             "Note: %llu patches are not converted (they have no faces).\n");
    add_note(text, faces.unread_lines,
             "Note: 1 line inside a brush could not be read as a face.\n",
             "Note: %llu lines inside brushes could not be read as faces.\n");
    return text;
}

namespace {

// The notes, after the completion message, in one write to the
// unbuffered error stream.
void print_notes(const FaceCounts& faces)
{
    const std::string text = notes_text(faces);
    if (text.empty()) {
        return;
    }
    flush_standard_output();
    if (!standard_output_closed()) {
        print_text(stderr, text);
    }
}

}  // namespace

void announce_file(const std::string& path)
{
    print_text(message_stream(), "Processing: " + path + "\n");
    send_message_line();
}

bool report_file(const std::string& csv, const ConvertResult& result)
{
    if (!result) {
        flush_standard_output();
        if (!standard_output_closed()) {
            std::fputs((result.message() + '\n').c_str(), stderr);
        }
        return false;
    }
    if (!standard_output_closed()) {
        print_text(message_stream(),
                   "File processing complete. Output saved to: " + csv + "\n");
        send_message_line();
        print_notes(result.faces);
    }
    return true;
}

}  // namespace facetab

#include "cli/file_run.hpp"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console/console.hpp"
#include "cli/console/console_text.hpp"
#include "cli/directory_search.hpp"
#include "facetab/run/map_file.hpp"
#include "platform/files/file_access.hpp"

namespace facetab {

namespace {

// One note, or warning, on the map `map`: `one` when a single thing is
// meant, else `many` with the count; nothing for a count of 0. Both begin
// with the word that the map's name follows ("Note:", "Warning:").
void add_note(std::string& text, std::string_view map, std::uint64_t count,
              const char* word, const char* one, const char* many)
{
    if (count == 0) {
        return;
    }
    text += word;
    text += ' ';
    text += map;
    text += ": ";
    if (count == 1) {
        text += one;
    } else {
        char line[256];
        std::snprintf(line, sizeof line, many, static_cast<unsigned long long>(count));
        text += line;
    }
}

// The note on the textures that were not found: the first few names in
// the order the map first uses them, and how many more there are.
void add_missing_textures(std::string& text, std::string_view map,
                          const std::vector<std::string>& names)
{
    constexpr std::size_t listed = 10;
    if (names.empty()) {
        return;
    }
    text += "Note: ";
    text += map;
    text += names.size() == 1
                ? std::string(": 1 texture was not found: ")
                : ": " + std::to_string(names.size()) + " textures were not found: ";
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

std::string notes_text(std::string_view map, const FaceCounts& faces, bool gave_rows)
{
    std::string text;
    // Faces passed over by a map that gave no row at all: its CSV holds
    // only the header, which a note among others would hide.
    if (gave_rows) {
        add_note(text, map, faces.passed_over, "Note:",
                 "1 face was not converted (Valve 220 form, no trailing integers, "
                 "no brush marker, or brush primitive); add the word all to convert "
                 "it.\n",
                 "%llu faces were not converted (Valve 220 form, no trailing "
                 "integers, no brush marker, or brush primitive); add the word all to "
                 "convert them.\n");
    } else {
        add_note(text, map, faces.passed_over,
                 "Warning:", "no face was converted: its 1 face needs the word all.\n",
                 "no face was converted: its %llu faces need the word all.\n");
    }
    if (faces.textures_searched) {
        add_note(text, map, faces.flags_unknown, "Note:",
                 "1 face takes its flags from a texture that was not found; "
                 "its flag cells are empty.\n",
                 "%llu faces take their flags from textures that were not "
                 "found; their flag cells are empty.\n");
    } else {
        add_note(text, map, faces.flags_unknown, "Note:",
                 "1 face takes its flags from its texture, and no texture "
                 "folder was found; name the game directory with --textures DIR.\n",
                 "%llu faces take their flags from their textures, and no "
                 "texture folder was found; name the game directory with "
                 "--textures DIR.\n");
    }
    add_missing_textures(text, map, faces.missing_textures.names());
    add_note(text, map, faces.patches,
             "Note:", "1 patch is not converted (it has no faces).\n",
             "%llu patches are not converted (they have no faces).\n");
    add_note(text, map, faces.unread_lines,
             "Note:", "1 line inside a brush could not be read as a face.\n",
             "%llu lines inside brushes could not be read as faces.\n");
    return text;
}

namespace {

// The notes, after the completion message, in one write to the
// unbuffered error stream.
void print_notes(const std::string& map, const ConvertResult& result)
{
    const std::string text = notes_text(map, result.faces, result.gave_rows);
    if (text.empty()) {
        return;
    }
    flush_standard_output();
    if (!standard_output_closed()) {
        print_text(stderr, text);
    }
}

// A folder given as the map fails to read on POSIX systems and to open on
// Windows: after that error, the pattern that converts the maps in it.
void print_folder_hint(const std::string& map, const ConvertResult& result)
{
    if ((result.failure == ConvertFailure::reading_input ||
         result.failure == ConvertFailure::opening_input) &&
        file_type(map) == FileType::directory) {
        print_text(stderr, "Hint: to convert every map in a folder, run facetab " +
                               folder_pattern(map) + "\n");
    }
}

}  // namespace

void announce_file(const std::string& path)
{
    print_text(message_stream(), "Processing: " + path + "\n");
    send_message_line();
}

bool report_file(const std::string& map, const std::string& csv,
                 const ConvertResult& result)
{
    if (!result) {
        flush_standard_output();
        if (!standard_output_closed()) {
            std::fputs((result.message() + '\n').c_str(), stderr);
            print_folder_hint(map, result);
        }
        return false;
    }
    if (!standard_output_closed()) {
        print_text(message_stream(),
                   "File processing complete. Output saved to: " + csv + "\n");
        send_message_line();
        print_notes(map, result);
    }
    return true;
}

}  // namespace facetab

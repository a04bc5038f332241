#include "file_run.hpp"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console.hpp"
#include "console_text.hpp"
#include "map_file.hpp"
#include "output_name.hpp"

namespace facetab {

namespace {

// One note: `one` when a single thing is meant, else `many` with the
// count. The line is made whole before it is written, so that it goes to
// the unbuffered error stream in one write.
void print_note(std::uint64_t count, const char* one, const char* many)
{
    if (count == 1) {
        std::fputs(one, stderr);
    } else if (count != 0) {
        char line[256];
        std::snprintf(line, sizeof line, many, static_cast<unsigned long long>(count));
        std::fputs(line, stderr);
    }
}

// The note on the textures that were not found: the first few names in
// the order the map first uses them, and how many more there are.
void print_missing_textures(const std::vector<std::string>& names)
{
    constexpr std::size_t listed = 10;
    if (names.empty()) {
        return;
    }
    std::string line =
        names.size() == 1
            ? std::string("Note: 1 texture was not found: ")
            : "Note: " + std::to_string(names.size()) + " textures were not found: ";
    for (std::size_t i = 0; i < names.size() && i < listed; ++i) {
        line += i == 0 ? "" : ", ";
        line += names[i];
    }
    if (names.size() > listed) {
        line += ", and " + std::to_string(names.size() - listed) + " more";
    }
    line += '\n';
    print_text(stderr, line);
}

// Notes on what the CSV does not show or does not know, after the
// completion message.
void print_notes(const FaceCounts& faces)
{
    if (faces.passed_over == 0 && faces.patches == 0 && faces.unread_lines == 0 &&
        faces.flags_unknown == 0 && faces.missing_textures.names().empty()) {
        return;
    }
    flush_standard_output();
    if (standard_output_closed()) {
        return;
    }
    print_note(faces.passed_over,
               "Note: 1 face was not converted (Valve 220 form, no trailing integers, "
               "no brush marker, or brush primitive); add the word all to convert "
               "it.\n",
               "Note: %llu faces were not converted (Valve 220 form, no trailing "
               "integers, no brush marker, or brush primitive); add the word all to "
               "convert them.\n");
    if (faces.textures_searched) {
        print_note(faces.flags_unknown,
                   "Note: 1 face takes its flags from a texture that was not found; "
                   "its flag cells are empty.\n",
                   "Note: %llu faces take their flags from textures that were not "
                   "found; their flag cells are empty.\n");
    } else {
        print_note(faces.flags_unknown,
                   "Note: 1 face takes its flags from its texture, and no texture "
                   "folder was found; name the game directory with --textures DIR.\n",
                   "Note: %llu faces take their flags from their textures, and no "
                   "texture folder was found; name the game directory with "
                   "--textures DIR.\n");
    }
    print_missing_textures(faces.missing_textures.names());
    print_note(faces.patches, "Note: 1 patch is not converted (it has no faces).\n",
               "Note: %llu patches are not converted (they have no faces).\n");
    print_note(faces.unread_lines,
               "Note: 1 line inside a brush could not be read as a face.\n",
               "Note: %llu lines inside brushes could not be read as faces.\n");
}

}  // namespace

void announce_file(const std::string& path)
{
    print_text(message_stream(), "Processing: " + path + "\n");
    check_standard_output();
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
        check_standard_output();
        print_notes(result.faces);
    }
    return true;
}

bool run_file(const std::string& path, const RunOptions& options)
{
    announce_file(path);
    const std::string csv = output_name(path);
    return report_file(csv, convert_map_file(path, csv, options.convert));
}

}  // namespace facetab

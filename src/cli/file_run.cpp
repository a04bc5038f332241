#include "file_run.hpp"

#include <cstdint>
#include <cstdio>

#include "console.hpp"
#include "console_text.hpp"
#include "map_file.hpp"
#include "output_name.hpp"

namespace facetab {

namespace {

// One note: `one` when a single face is meant, else `many` with the count.
// The line is made whole before it is written, so that it goes to the
// unbuffered error stream in one write.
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

// Notes on the faces that gave no row, after the completion message.
void print_notes(const FaceCounts& faces)
{
    if (faces.passed_over == 0 && faces.primitives == 0) {
        return;
    }
    flush_standard_output();
    if (standard_output_closed()) {
        return;
    }
    print_note(faces.passed_over,
               "Note: 1 face was not converted (Valve 220 form, no trailing integers, "
               "or no brush marker); add the word all to convert it.\n",
               "Note: %llu faces were not converted (Valve 220 form, no trailing "
               "integers, or no brush marker); add the word all to convert them.\n");
    print_note(faces.primitives,
               "Note: 1 face of brush primitives (brushDef) or patches is not "
               "converted.\n",
               "Note: %llu faces of brush primitives (brushDef) or patches are not "
               "converted.\n");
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

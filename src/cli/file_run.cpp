#include "file_run.hpp"

#include <cstdio>

#include "console.hpp"
#include "map_file.hpp"
#include "output_name.hpp"

namespace facetab {

namespace {

// Notes on the faces that gave no row, after the completion message.
void print_notes(const FaceCounts& faces)
{
    if (faces.passed_over == 0 && faces.primitives == 0) {
        return;
    }
    flush_standard_output();
    if (faces.passed_over == 1) {
        std::fputs(
            "Note: 1 face was not converted (Valve 220 form, no trailing integers, "
            "or no brush marker); add the word all to convert it.\n",
            stderr);
    } else if (faces.passed_over != 0) {
        std::fprintf(
            stderr,
            "Note: %llu faces were not converted (Valve 220 form, no trailing "
            "integers, or no brush marker); add the word all to convert them.\n",
            static_cast<unsigned long long>(faces.passed_over));
    }
    if (faces.primitives == 1) {
        std::fputs(
            "Note: 1 face of brush primitives (brushDef) or patches is not "
            "converted.\n",
            stderr);
    } else if (faces.primitives != 0) {
        std::fprintf(stderr,
                     "Note: %llu faces of brush primitives (brushDef) or patches are not "
                     "converted.\n",
                     static_cast<unsigned long long>(faces.primitives));
    }
}

}  // namespace

void announce_file(const std::string& path)
{
    std::printf("Processing: %s\n", path.c_str());
}

bool report_file(const std::string& csv, const ConvertResult& result)
{
    if (!result) {
        flush_standard_output();
        std::fprintf(stderr, "%s\n", result.message().c_str());
        return false;
    }
    std::printf("File processing complete. Output saved to: %s\n", csv.c_str());
    print_notes(result.faces);
    return true;
}

bool run_file(const std::string& path, const RunOptions& options)
{
    announce_file(path);
    const std::string csv = output_name(path);
    return report_file(csv, convert_map_file(path, csv, options.convert));
}

}  // namespace facetab

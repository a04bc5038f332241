// facetab_kernels: the names of the face reader's kernels this processor
// runs, one a line, narrowest first, for scripts/test-all.sh to run the
// suite once under each (FACETAB_KERNEL).
#include <cstdio>

#include "facetab/parse/whole_line_reader.hpp"

int main()
{
    facetab::WholeLineBuild builds[facetab::whole_line_build_limit];
    const std::size_t count = facetab::whole_line_builds(builds);
    for (std::size_t b = 0; b < count; ++b) {
        std::printf("%.*s\n", static_cast<int>(builds[b].name.size()),
                    builds[b].name.data());
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

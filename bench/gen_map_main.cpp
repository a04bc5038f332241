// facetab_gen_map <out.map> <megabytes> [seed] [standard|precise|valve|mixed]:
// writes a synthetic map of at least that many megabytes (10^6 bytes) for
// benchmarks and memory checks, in one of the styles of map_generator.hpp.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "map_generator.hpp"

// Exits with 2 for bad arguments, 1 when no map could be written and 0 on success.
int main(int argc, char* argv[])
{
    // The style is the fourth argument, so it can only be given after a seed.
    const std::string style_name = argc == 5 ? argv[4] : "standard";
    const std::pair<std::string_view, facetab_bench::MapStyle> styles[] = {
        {"standard", facetab_bench::MapStyle::standard},
        {"precise", facetab_bench::MapStyle::precise},
        {"valve", facetab_bench::MapStyle::valve},
        {"mixed", facetab_bench::MapStyle::mixed}};
    // An unknown name leaves this at the end of the table, so it must not be dereferenced before
    // the check below has passed.
    const auto* style =
        std::find_if(std::begin(styles), std::end(styles),
                     [&](const auto& entry) { return entry.first == style_name; });
    if (argc < 3 || argc > 5 || style == std::end(styles)) {
        std::fprintf(stderr,
                     "usage: facetab_gen_map <out.map> <megabytes> [seed] "
                     "[standard|precise|valve|mixed]\n");
        return 2;
    }
    const double megabytes = std::strtod(argv[2], nullptr);
    // Base 0 takes the prefix into account: 0x10 is seed 16 and 010 is seed 8.
    const unsigned long long seed = argc >= 4 ? std::strtoull(argv[3], nullptr, 0) : 1;
    // Written as a negation so that NaN is refused too; text that is no number reads as 0 and also
    // ends here.
    if (!(megabytes > 0)) {
        std::fprintf(stderr, "facetab_gen_map: size must be positive\n");
        return 2;
    }
    // Fractions are allowed: 1.5 gives 1500000 bytes.
    const auto target = static_cast<std::uint64_t>(megabytes * 1e6);
    const std::uint64_t size =
        facetab_bench::generate_map_file(argv[1], target, seed, style->second);
    if (size == 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::printf("%s: %llu bytes\n", argv[1], static_cast<unsigned long long>(size));
    return 0;
}

// A seeded generator of large, realistic brush maps for the benchmark and
// the memory check: several entities, brush comments in the forms the
// common editors write, 4 to 8 faces per brush, mostly small integers with
// a few decimals, and some flags set. The same seed and size always give
// the same bytes, on every platform.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace facetab_bench {

enum class MapStyle {
    // Integers on the grid, short decimals now and then: face lines of
    // 60 to 110 characters.
    standard,
    // Every number with six decimals and coordinates up to 32768, as some
    // editors and map compilers write them: face lines of 190 to 260
    // characters, longer than the whole-line reader takes.
    precise,
    // Every face in the Valve 220 form, as current editors write it, with
    // every brush marked.
    valve,
    // What maps from several editors hold together: standard faces, faces
    // without the three integers and Valve faces, two brushes in five
    // without a marker, and now and then a brush primitive (brushDef).
    mixed,
};

// Write a map of at least `target_bytes` bytes (it stops after the entity
// that crosses the size) to `out`. Returns the number of bytes written, or
// 0 when writing failed.
std::uint64_t generate_map(std::FILE* out, std::uint64_t target_bytes,
                           std::uint64_t seed, MapStyle style = MapStyle::standard);

// Same, into the file `path` (created or replaced).
std::uint64_t generate_map_file(const std::string& path, std::uint64_t target_bytes,
                                std::uint64_t seed,
                                MapStyle style = MapStyle::standard);

// Every texture the maps use, each once.
std::vector<std::string> generated_textures();

// A texture the maps use, with the flags their faces write for it unless
// a face changes them (a detail or translucent brush, a hint face): what
// its .wal says, as an editor writes a texture's flags into each face.
struct GeneratedTexture {
    std::string name;
    int surface = 0;
    int contents = 0;
    int value = 0;
};
std::vector<GeneratedTexture> generated_texture_flags();

}  // namespace facetab_bench

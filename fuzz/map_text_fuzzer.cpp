// Fuzzes the whole-map conversion: any bytes as a map, converted in memory
// in all four layouts, under the standard rules and with `all`. Each CSV
// must be valid RFC 4180 with every row fitting its layout, the layouts
// must agree row for row, the same bytes must give the same CSV twice, and
// feeding the map to the streaming scanner in blocks of any size must give
// the same CSV as one piece, as must reading it in chunks of any size on
// worker threads. With `all` no row of the standard rules may be lost, and
// the count of faces passed over must be the rows `all` adds. A map that
// holds NUL bytes must read as the map of its lines' texts, each line cut
// at its first NUL.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "convert.hpp"
#include "csv_properties.hpp"
#include "map_scanner.hpp"
#include "map_stream.hpp"
#include "work_pool.hpp"

namespace {

using facetab::fuzz::fail;
using facetab::fuzz::Record;

// Block sizes from a small generator seeded by the input's first byte, so
// that a saved input replays the same cuts.
std::string convert_in_blocks(std::string_view map,
                              const facetab::ConvertOptions& options,
                              std::uint32_t seed)
{
    std::string csv;
    facetab::append_header(csv, options, facetab::native_newline);
    facetab::MapScanner scanner(options, facetab::native_newline);
    std::uint32_t state = seed * 2654435761u + 1u;
    while (!map.empty()) {
        state = state * 1103515245u + 12345u;
        const std::size_t block = 1 + (state >> 16) % 97;
        const std::string_view piece = map.substr(0, block);
        scanner.feed(piece, csv);
        map.remove_prefix(piece.size());
    }
    scanner.finish(csv);
    return csv;
}

// The map read as a stream, in chunks of 1 to 64 bytes, on none to three
// workers as the seed says, of its own or, with `shared`, on a pool shared
// with other work; the rows follow the header.
std::string convert_as_stream(std::string_view map,
                              const facetab::ConvertOptions& options,
                              std::uint32_t seed, bool shared)
{
    std::string csv;
    facetab::append_header(csv, options, facetab::native_newline);
    facetab::StreamShape shape;
    shape.chunk_size = 1 + seed % 64;
    shape.workers = (seed >> 6) % 4;
    if (shared) {
        static facetab::WorkPool pool(2);
        shape.pool = &pool;
    }
    std::size_t at = 0;
    const facetab::ReadBytes read = [&](char* into, std::size_t size,
                                        std::error_code&) {
        const std::size_t count = std::min(size, map.size() - at);
        std::memcpy(into, map.data() + at, count);
        at += count;
        return count;
    };
    const facetab::WriteRows write = [&csv](std::string_view rows, std::error_code&) {
        csv.append(rows);
        return true;
    };
    const facetab::StreamResult result = facetab::convert_map_stream(
        read, write, options, facetab::native_newline, shape);
    if (result.failure != facetab::StreamFailure::none) {
        fail("reading from memory failed", map);
    }
    return csv;
}

// Every row without `all` is a row with it, in the same order, and the
// count of faces passed over is exactly how many more rows `all` gives.
void check_all_loses_nothing(const std::vector<Record>& without_all,
                             const std::vector<Record>& with_all,
                             std::uint64_t passed_over, std::string_view map)
{
    std::size_t at = 1;  // past the header
    std::uint64_t extra = 0;
    for (std::size_t r = 1; r < without_all.size(); ++r) {
        while (at < with_all.size() && with_all[at] != without_all[r]) {
            ++at;
            ++extra;
        }
        if (at == with_all.size()) {
            fail("a row without all is missing with all", map);
        }
        ++at;
    }
    extra += with_all.size() - at;
    if (extra != passed_over) {
        fail("the count of faces passed over is not the rows all adds",
             std::to_string(passed_over) + " counted, " + std::to_string(extra) +
                 " more rows");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view map(reinterpret_cast<const char*>(data), size);
    const std::uint32_t seed = size > 0 ? data[0] : 0;
    const bool shared_pool = size > 1 && (data[1] & 1) != 0;
    const bool holds_nul = map.find('\0') != std::string_view::npos;
    const std::string text = holds_nul ? facetab::fuzz::text_before_nuls(map)
                                       : std::string();

    for (const bool all : {false, true}) {
        std::vector<Record> layouts[4];
        for (std::size_t layout = 0; layout < facetab::every_layout.size(); ++layout) {
            facetab::ConvertOptions options = facetab::every_layout[layout].options;
            options.all = all;
            std::string csv;
            const facetab::FaceCounts faces =
                facetab::convert_map_text(map, csv, options, facetab::native_newline);
            std::string again;
            facetab::convert_map_text(map, again, options, facetab::native_newline);
            if (csv != again) {
                fail("the same map gave two different CSVs", map);
            }
            if (convert_in_blocks(map, options, seed) != csv) {
                fail("block boundaries changed the CSV", map);
            }
            // Threads are slow to start: one layout is enough to check the
            // chunks, since they only decide which lines go where.
            if (layout == 3 && !map.empty() &&
                convert_as_stream(map, options, seed, shared_pool) != csv) {
                fail("reading the map in chunks changed the CSV", map);
            }
            if (holds_nul) {
                std::string text_csv;
                const facetab::FaceCounts text_faces = facetab::convert_map_text(
                    text, text_csv, options, facetab::native_newline);
                if (text_csv != csv || text_faces.passed_over != faces.passed_over ||
                    text_faces.primitives != faces.primitives) {
                    fail("a line was read past its first NUL byte", map);
                }
            }
            layouts[layout] = facetab::fuzz::check_csv(csv, options);
            if (all) {
                if (faces.passed_over != 0) {
                    fail("faces counted as passed over with all", map);
                }
                std::string standard_csv;
                facetab::ConvertOptions standard = options;
                standard.all = false;
                const facetab::FaceCounts standard_faces = facetab::convert_map_text(
                    map, standard_csv, standard, facetab::native_newline);
                if (standard_faces.primitives != faces.primitives) {
                    fail("all changed the count of brush primitive faces", map);
                }
                check_all_loses_nothing(
                    facetab::fuzz::check_csv(standard_csv, standard),
                    layouts[layout], standard_faces.passed_over, map);
            }
        }
        facetab::fuzz::check_layouts_agree(layouts);
    }
    return 0;
}

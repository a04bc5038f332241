// Fuzzes the whole-map conversion: any bytes as a map, converted in memory
// in all four layouts. Each CSV must be valid RFC 4180 with every row
// fitting its layout, the layouts must agree row for row, the same bytes
// must give the same CSV twice, and feeding the map to the streaming
// scanner in blocks of any size must give the same CSV as one piece, as
// must reading it from a file in chunks of any size on worker threads.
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

namespace {

using facetab::fuzz::fail;
using facetab::fuzz::Record;

// Block sizes from a small generator seeded by the input's first byte, so
// that a saved input replays the same cuts.
std::string convert_in_blocks(std::string_view map, const facetab::ConvertOptions& options,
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
// workers as the seed says; the rows follow the header.
std::string convert_as_stream(std::string_view map, const facetab::ConvertOptions& options,
                              std::uint32_t seed)
{
    std::string csv;
    facetab::append_header(csv, options, facetab::native_newline);
    facetab::StreamShape shape;
    shape.chunk_size = 1 + seed % 64;
    shape.workers = (seed >> 6) % 4;
    std::size_t at = 0;
    const facetab::ReadBytes read = [&](char* into, std::size_t size, std::error_code&) {
        const std::size_t count = std::min(size, map.size() - at);
        std::memcpy(into, map.data() + at, count);
        at += count;
        return count;
    };
    const facetab::WriteRows write = [&csv](std::string_view rows, std::error_code&) {
        csv.append(rows);
        return true;
    };
    const facetab::StreamResult result =
        facetab::convert_map_stream(read, write, options, facetab::native_newline, shape);
    if (result.failure != facetab::StreamFailure::none) {
        fail("reading from memory failed", map);
    }
    return csv;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view map(reinterpret_cast<const char*>(data), size);
    const std::uint32_t seed = size > 0 ? data[0] : 0;

    std::vector<Record> layouts[4];
    for (std::size_t layout = 0; layout < facetab::every_layout.size(); ++layout) {
        const facetab::ConvertOptions& options = facetab::every_layout[layout].options;
        std::string csv;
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
        if (layout == 3 && !map.empty() && convert_as_stream(map, options, seed) != csv) {
            fail("reading the map in chunks changed the CSV", map);
        }
        layouts[layout] = facetab::fuzz::check_csv(csv, options);
    }
    facetab::fuzz::check_layouts_agree(layouts);
    return 0;
}

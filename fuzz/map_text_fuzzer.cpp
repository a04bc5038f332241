// Fuzzes the whole-map conversion: any bytes as a map, converted in memory
// in all four layouts, under the standard rules and with `all`. Each CSV
// must be valid RFC 4180 with every row fitting its layout, the layouts
// must agree row for row, the same bytes must give the same CSV twice, and
// feeding the map to the streaming scanner in blocks of any size must give
// the same CSV as one piece, as must reading it in chunks of any size on
// worker threads. With `all` no row of the standard rules may be lost, and
// the count of faces passed over must be the rows `all` adds. The other
// counts of the notes are checked against the map's lines and the rows: the
// patches, the lines inside brushes that gave no row, the faces whose
// flag cells are empty and, with a game directory whose pak holds one
// texture, the textures not found. A map that
// holds NUL bytes must read as the map of its lines' texts, each line cut
// at its first NUL.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "facetab/convert.hpp"
#include "convert_text.hpp"
#include "csv_properties.hpp"
#include "game_dir_bytes.hpp"
#include "facetab/parse/map_scanner.hpp"
#include "facetab/run/chunk_pipeline.hpp"
#include "facetab/textures/texture_defaults.hpp"
#include "facetab/run/work_pool.hpp"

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
    facetab::MapScanner scanner(options, {}, facetab::native_newline);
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
        read, write, options, {}, facetab::native_newline, shape);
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

// What the notes count, worked out from the lines as the map's brace lines
// nest them: the patches, and the lines where a face of a brush may stand
// (starting with '(', at depth 2 or directly inside a brushDef block), by
// number.
struct BrushLines {
    std::uint64_t patches = 0;
    std::vector<std::uint64_t> face_places;
};

BrushLines brush_lines(std::string_view map)
{
    enum Block { none, primitive, patch };
    BrushLines found;
    std::uint64_t depth = 0;
    Block next = none;
    Block block = none;
    std::uint64_t number = 0;
    while (!map.empty()) {
        ++number;
        const std::size_t end = map.find('\n');
        std::string_view line = map.substr(0, end);
        map.remove_prefix(end == std::string_view::npos ? map.size() : end + 1);
        line = line.substr(0, line.find('\0'));
        const std::size_t start = line.find_first_not_of(" \t\n\v\f\r");
        line.remove_prefix(start == std::string_view::npos ? line.size() : start);
        const std::size_t word_end = line.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        const std::string_view word = line.substr(0, word_end);
        const bool alone = word_end == std::string_view::npos ||
                           line.find_first_not_of(" \t\n\v\f\r", word_end) ==
                               std::string_view::npos;
        if (line.empty()) {
            continue;
        }
        if (line.front() == '{' || line.front() == '}') {
            if (line.front() == '}') {
                depth -= depth != 0 ? 1 : 0;
            } else if (++depth == 3) {
                block = next;
                found.patches += block == patch ? 1 : 0;
            }
            next = none;
        } else if (line.front() == '(') {
            if (depth == 2 || (depth == 3 && block == primitive)) {
                found.face_places.push_back(number);
            }
        } else if (alone && word == "brushDef") {
            next = primitive;
        } else if (alone && (word == "patchDef2" || word == "patchDef3")) {
            next = patch;
        }
    }
    return found;
}

// The counts of the notes with `all` (and the line column, which each
// row starts with), against the map's lines and the rows: a place where a
// face may stand either gave a row or is a line that could not be read;
// every row with empty flag cells is a face whose flags are not known.
void check_counts_with_all(const std::vector<Record>& rows,
                           const facetab::FaceCounts& faces, std::string_view map)
{
    const BrushLines lines = brush_lines(map);
    if (faces.patches != lines.patches) {
        fail("the count of patches is not the patches of the map",
             std::to_string(faces.patches) + " counted, " +
                 std::to_string(lines.patches) + " in the map");
    }
    std::uint64_t rows_at_places = 0;
    std::uint64_t empty_flags = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::uint64_t line = std::stoull(rows[r][0]);
        rows_at_places += std::binary_search(lines.face_places.begin(),
                                             lines.face_places.end(), line)
                              ? 1u
                              : 0u;
        empty_flags += rows[r][4].empty() ? 1u : 0u;  // surf or surf_hex
    }
    if (faces.unread_lines != lines.face_places.size() - rows_at_places) {
        fail(
            "the count of lines that could not be read is not the lines "
            "without a row",
            std::to_string(faces.unread_lines) + " counted, " +
                std::to_string(lines.face_places.size() - rows_at_places) +
                " in the map");
    }
    if (faces.flags_unknown != empty_flags) {
        fail(
            "the count of faces whose flags are not known is not the rows "
            "with empty flag cells",
            map);
    }
}

std::vector<Record> parse_rows(std::string_view csv)
{
    std::vector<Record> rows;
    std::string why;
    if (!facetab::fuzz::parse_csv(csv, facetab::native_newline, rows, why)) {
        fail(why, csv);
    }
    return rows;
}

// A game directory of the fuzzer's own, made once: its pak0.pak holds
// textures/base/floor.wal (surface 1, contents 0x10000, value 7), and it
// holds nothing else, so a texture is found exactly when its name, '\'
// read as '/', is base/floor in any case.
facetab::TextureSources& fuzz_textures()
{
    static const std::filesystem::path dir = [] {
        const std::filesystem::path made =
            std::filesystem::temp_directory_path() /
            ("facetab-fuzz-textures-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(made);
        std::ofstream(made / "pak0.pak", std::ios::binary) << facetab::testing::pak_bytes(
            {{"textures/base/floor.wal", facetab::testing::wal_bytes(1, 0x10000, 7)}});
        return made;
    }();
    // Removed at exit, after the path itself was made (handlers run in
    // the reverse order of registration, so it is still there then).
    static const int removed_at_exit = std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    });
    static facetab::TextureSources sources({dir.string()});
    (void)removed_at_exit;
    return sources;
}

bool found_in_fuzz_textures(std::string name)
{
    for (char& c : name) {
        c = c == '\\'              ? '/'
            : c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a')
                                   : c;
    }
    return name == "base/floor";
}

// With the fuzzer's game directory: the rows are those without a source,
// but for the faces without integers whose texture is found, and the
// textures not found are those of the rows, each once, in row order.
void check_counts_with_textures(const std::vector<Record>& without_sources,
                                std::string_view map)
{
    facetab::ConvertOptions options = facetab::every_layout[1].options;  // full
    options.all = true;
    options.line = true;
    facetab::MapContext context;
    context.textures = &fuzz_textures();
    std::string csv;
    const facetab::FaceCounts faces =
        facetab::convert_map_text(map, csv, options, facetab::native_newline, context);
    const std::vector<Record> rows = parse_rows(csv);
    if (rows.size() != without_sources.size()) {
        fail("texture sources changed the number of rows", map);
    }
    facetab::NameList missing;
    std::uint64_t empty_flags = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::string& texture = rows[r][3];
        const bool found = found_in_fuzz_textures(texture);
        if (!found) {
            missing.add(texture);
        }
        const bool left_out = without_sources[r][9].empty();  // surf
        empty_flags += rows[r][9].empty() ? 1u : 0u;
        Record expected = without_sources[r];
        if (left_out && found) {
            expected[9] = "Light";
            expected[10] = "Player Clip";
            expected[11] = "7";
        }
        if (rows[r] != expected) {
            fail("a row with texture sources is not the row without them", map);
        }
    }
    if (!(faces.missing_textures == missing) || faces.flags_unknown != empty_flags ||
        !faces.textures_searched) {
        fail("the counts with texture sources are not those of the rows", map);
    }
}

// The entity column: the same in blocks and in chunks as in one piece, the
// rows without it those of the map without it, and numbers that never go
// down from one row to the next.
void check_entity_column(std::string_view map, bool all, std::uint32_t seed,
                         bool shared_pool)
{
    facetab::ConvertOptions options = facetab::every_layout[3].options;  // full hex
    options.all = all;
    options.line = true;
    options.entity = true;
    std::string csv;
    facetab::convert_map_text(map, csv, options, facetab::native_newline);
    if (convert_in_blocks(map, options, seed) != csv) {
        fail("block boundaries changed the entity column", map);
    }
    if (!map.empty() && convert_as_stream(map, options, seed, shared_pool) != csv) {
        fail("reading the map in chunks changed the entity column", map);
    }
    const std::vector<Record> rows = facetab::fuzz::check_csv(csv, options);
    facetab::ConvertOptions without = options;
    without.entity = false;
    std::string without_csv;
    facetab::convert_map_text(map, without_csv, without, facetab::native_newline);
    const std::vector<Record> without_rows = parse_rows(without_csv);
    if (rows.size() != without_rows.size()) {
        fail("the entity column changed the number of rows", map);
    }
    std::uint64_t last = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        Record row = rows[r];
        const std::uint64_t entity = std::stoull(row[1]);
        if (entity < last) {
            fail("an entity number went down", map);
        }
        last = entity;
        row.erase(row.begin() + 1);
        if (row != without_rows[r]) {
            fail("a row with the entity column is not the row without it", map);
        }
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
                if (text_csv != csv || text_faces != faces) {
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
                if (standard_faces.patches != faces.patches) {
                    fail("all changed the count of patches", map);
                }
                if (standard_faces.unread_lines != 0 ||
                    standard_faces.flags_unknown != 0) {
                    fail("counts of all made without it", map);
                }
                check_all_loses_nothing(
                    facetab::fuzz::check_csv(standard_csv, standard),
                    layouts[layout], standard_faces.passed_over, map);
            }
        }
        facetab::fuzz::check_layouts_agree(layouts);
        check_entity_column(map, all, seed, shared_pool);
        if (all) {
            facetab::ConvertOptions with_lines = facetab::every_layout[0].options;
            with_lines.all = true;
            with_lines.line = true;
            std::string csv;
            const facetab::FaceCounts faces = facetab::convert_map_text(
                map, csv, with_lines, facetab::native_newline);
            check_counts_with_all(parse_rows(csv), faces, map);

            facetab::ConvertOptions full_lines = facetab::every_layout[1].options;
            full_lines.all = true;
            full_lines.line = true;
            std::string full_csv;
            facetab::convert_map_text(map, full_csv, full_lines,
                                      facetab::native_newline);
            check_counts_with_textures(parse_rows(full_csv), map);
        }
    }
    return 0;
}

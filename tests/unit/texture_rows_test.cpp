// Rows whose flags come from the texture sources: with `all`, a face that
// leaves out its three integers takes its texture's defaults, or has empty
// flag cells when the texture is not found or there are no sources; a face
// with its integers is written as the line says. The notes' counts of
// those faces and of the textures not found, in one piece, in chunks on
// threads and in a batch. The game directory is made by the tests: a
// loose .wal, a sidecar, an image alone and a pak.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "facetab/convert.hpp"
#include "convert_text.hpp"
#include "cli/file_run.hpp"
#include "game_dir_bytes.hpp"
#include "facetab/run/map_batch.hpp"
#include "facetab/parse/map_scanner.hpp"
#include "facetab/run/chunk_pipeline.hpp"
#include "temp_dir.hpp"
#include "facetab/textures/texture_defaults.hpp"

namespace {

namespace fs = std::filesystem;
using facetab::testing::pak_bytes;
using facetab::testing::TempDir;
using facetab::testing::wal_bytes;

void put(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    facetab::testing::write_file(path, bytes);
}

// A game directory: e1u1/clip (a .wal: NoDraw, Player Clip and Monster
// Clip), sky1 (a sidecar: Sky and NoDraw, value 3), e1u1/light (a .wal in
// a pak: Light, value 300) and plain (an image alone: found, all 0).
class GameDir {
public:
    GameDir()
    {
        put(dir_ / "textures" / "e1u1" / "clip.wal", wal_bytes(0x80, 0x30000, 0));
        put(dir_ / "textures" / "sky1.wal_json",
            "// sky\n{ \"flags\": [\"SKY\", \"NODRAW\"], \"value\": 3 }\n");
        put(dir_ / "textures" / "plain.png", "not really a png");
        put(dir_ / "pak0.pak",
            pak_bytes({{"textures/e1u1/light.wal", wal_bytes(1, 0, 300)}}));
        sources_ = std::make_unique<facetab::TextureSources>(
            std::vector<std::string>{dir_.path().u8string()});
    }
    facetab::TextureSources* sources() { return sources_.get(); }

private:
    TempDir dir_;
    std::unique_ptr<facetab::TextureSources> sources_;
};

std::string points() { return "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) "; }

// One face line in each form `all` reads; `primitive` lines go into a
// brushDef block.
struct FormCase {
    const char* name;
    std::string (*line)(const std::string& texture);
    bool primitive;
    bool integers;
    // The row in the full hex layout, with the texture as TEX, when the
    // texture is e1u1/clip and when it is not found.
    const char* row_found;
    const char* row_missing;
};

const FormCase form_cases[] = {
    {"Standard",
     [](const std::string& t) { return points() + t + " 8 -4 0 1 1 1 4 7"; }, false,
     true, "0,TEX,8,-4,0,1.000000,1.000000,0x4,0x1,7",
     "0,TEX,8,-4,0,1.000000,1.000000,0x4,0x1,7"},
    {"NoIntegers", [](const std::string& t) { return points() + t + " 8 -4 0 1 1"; },
     false, false, "0,TEX,8,-4,0,1.000000,1.000000,0x80,0x30000,0",
     "0,TEX,8,-4,0,1.000000,1.000000,,,"},
    {"NoIntegersThenAComment",
     [](const std::string& t) { return points() + t + " 8 -4 0 1 1 ;TX1"; }, false,
     false, "0,TEX,8,-4,0,1.000000,1.000000,0x80,0x30000,0",
     "0,TEX,8,-4,0,1.000000,1.000000,,,"},
    {"Valve",
     [](const std::string& t) {
         return points() + t + " [ 1 0 0 16 ] [ 0 -1 0 -8 ] 90 0.5 0.5 0 16 2";
     },
     false, true, "0,TEX,16,-8,90,0.500000,0.500000,0x10,0x0,2",
     "0,TEX,16,-8,90,0.500000,0.500000,0x10,0x0,2"},
    {"ValveNoIntegers",
     [](const std::string& t) {
         return points() + t + " [ 1 0 0 16 ] [ 0 -1 0 -8 ] 90 0.5 0.5";
     },
     false, false, "0,TEX,16,-8,90,0.500000,0.500000,0x80,0x30000,0",
     "0,TEX,16,-8,90,0.500000,0.500000,,,"},
    {"BrushPrimitive",
     [](const std::string& t) {
         return points() + "( ( 0.5 0 0 ) ( 0 0.5 0 ) ) " + t + " 1 4 7";
     },
     true, true, "0,TEX,,,,,,0x4,0x1,7", "0,TEX,,,,,,0x4,0x1,7"},
    {"BrushPrimitiveNoIntegers",
     [](const std::string& t) {
         return points() + "( ( 0.5 0 0 ) ( 0 0.5 0 ) ) " + t + " // TX1";
     },
     true, false, "0,TEX,,,,,,0x80,0x30000,0", "0,TEX,,,,,,,,"},
};

// Where the textures are looked up.
enum class Sources { found, missing, none, empty };
const char* const source_names[] = {"TextureFound", "TextureMissing", "NoSources",
                                    "SourcesWithoutADirectory"};

class TextureRows : public ::testing::TestWithParam<std::tuple<FormCase, Sources>> {};

std::string replace_texture(std::string row, const std::string& texture)
{
    return row.replace(row.find("TEX"), 3, texture);
}

TEST_P(TextureRows, FlagsComeFromTheLineOrTheTexture)
{
    const FormCase& form = std::get<0>(GetParam());
    const Sources sources = std::get<1>(GetParam());
    GameDir game;
    facetab::TextureSources no_directory({});
    const std::string texture = sources == Sources::found ? "e1u1/clip" : "nothere";
    const std::string line = form.line(texture) + "\n";
    const std::string map =
        "{\n{\n" + (form.primitive ? "brushDef\n{\n" + line + "}\n" : line) + "}\n}\n";
    facetab::ConvertOptions options{true, true, true};
    facetab::MapContext context;
    context.textures = sources == Sources::none    ? nullptr
                       : sources == Sources::empty ? &no_directory
                                                   : game.sources();
    std::string csv;
    const facetab::FaceCounts faces =
        facetab::convert_map_text(map, csv, options, "\n", context);
    const std::string row = replace_texture(
        sources == Sources::found ? form.row_found : form.row_missing, texture);
    EXPECT_EQ(std::string(facetab::header_line(options)) +
                  std::string("\nworldspawn,") + row + "\n",
              csv);
    const bool searched = sources == Sources::found || sources == Sources::missing;
    EXPECT_EQ(searched, faces.textures_searched);
    EXPECT_EQ(sources != Sources::found && !form.integers ? 1u : 0u,
              faces.flags_unknown);
    EXPECT_EQ(sources == Sources::missing ? std::vector<std::string>{"nothere"}
                                          : std::vector<std::string>{},
              faces.missing_textures.names());

    // Without `all` none of this applies: the row, if any, is as before.
    options.all = false;
    std::string standard;
    const facetab::FaceCounts standard_faces =
        facetab::convert_map_text(map, standard, options, "\n", context);
    EXPECT_EQ(std::string(facetab::header_line(options)) + std::string("\n"),
              standard);
    EXPECT_EQ(1u, standard_faces.passed_over);
    EXPECT_FALSE(standard_faces.textures_searched);
    EXPECT_TRUE(standard_faces.missing_textures.names().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextureRows,
    ::testing::Combine(::testing::ValuesIn(form_cases),
                       ::testing::Values(Sources::found, Sources::missing,
                                         Sources::none, Sources::empty)),
    [](const ::testing::TestParamInfo<std::tuple<FormCase, Sources>>& param) {
        return std::string(std::get<0>(param.param).name) +
               source_names[static_cast<int>(std::get<1>(param.param))];
    });

// The three kinds of metadata, and the name layouts: the defaults show as
// flag names, and a missing texture's cells are empty in them too.
TEST(TextureRows, EachKindOfMetadataInTheNameLayout)
{
    GameDir game;
    std::string map = "{\n// brush 4\n{\n";
    for (const char* texture : {"e1u1/clip", "sky1", "e1u1/light", "plain", "gone",
                                "E1U1/LIGHT", "e1u1\\clip"}) {
        map += points() + texture + " 0 0 0 1 1\n";
    }
    map += "}\n}\n";
    facetab::ConvertOptions options{true, false, true};
    facetab::MapContext context;
    context.textures = game.sources();
    std::string csv;
    const facetab::FaceCounts faces =
        facetab::convert_map_text(map, csv, options, "\n", context);
    const std::string numbers = ",0,0,0,1.000000,1.000000,";
    EXPECT_EQ(std::string(facetab::header_line(options)) + "\n" +
                  "worldspawn,4,e1u1/clip" + numbers +
                  "NoDraw,Player Clip&Monster Clip,0\n" + "worldspawn,4,sky1" +
                  numbers + "Sky&NoDraw,0,3\n" + "worldspawn,4,e1u1/light" + numbers +
                  "Light,0,300\n" + "worldspawn,4,plain" + numbers + "0,0,0\n" +
                  "worldspawn,4,gone" + numbers + ",,\n" + "worldspawn,4,E1U1/LIGHT" +
                  numbers + "Light,0,300\n" + "worldspawn,4,e1u1\\clip" + numbers +
                  "NoDraw,Player Clip&Monster Clip,0\n",
              csv);
    EXPECT_EQ(1u, faces.flags_unknown);
    EXPECT_EQ(std::vector<std::string>{"gone"}, faces.missing_textures.names());
}

// A map of many brushes whose faces use `textures` in turn, in every form
// with integers or, with `without_integers`, in every form.
std::string map_of_textures(const std::vector<std::string>& textures, int brushes,
                            bool without_integers)
{
    std::string map = "{\n\"classname\" \"worldspawn\"\n";
    std::size_t next = 0;
    for (int brush = 0; brush < brushes; ++brush) {
        map += brush % 3 == 0 ? "// brush " + std::to_string(brush) + "\n{\n" : "{\n";
        const bool primitive = brush % 5 == 4;
        map += primitive ? "brushDef\n{\n" : "";
        for (const FormCase& form : form_cases) {
            if (form.primitive == primitive && (without_integers || form.integers)) {
                map += form.line(textures[next++ % textures.size()]) + "\n";
            }
        }
        map += primitive ? "}\n}\n" : "}\n";
    }
    return map + "}\n";
}

// On a map whose faces all have their integers, the sources change no
// row, whether its textures are found or not.
TEST(TextureRows, SourcesChangeNoRowOfFacesWithIntegers)
{
    GameDir game;
    const std::string map = map_of_textures(
        {"e1u1/clip", "sky1", "nothere", "e1u1/light", "plain"}, 60, false);
    for (const auto& layout : facetab::every_layout) {
        SCOPED_TRACE(layout.name);
        facetab::ConvertOptions options = layout.options;
        options.all = true;
        facetab::MapContext context;
        std::string without;
        const facetab::FaceCounts faces_without =
            facetab::convert_map_text(map, without, options, "\n", context);
        context.textures = game.sources();
        std::string with;
        const facetab::FaceCounts faces_with =
            facetab::convert_map_text(map, with, options, "\n", context);
        EXPECT_EQ(without, with);
        EXPECT_EQ(0u, faces_without.flags_unknown);
        EXPECT_EQ(0u, faces_with.flags_unknown);
        EXPECT_EQ(std::vector<std::string>{"nothere"},
                  faces_with.missing_textures.names());
    }
}

// The textures not found, across chunks converted side by side: each
// once, in the order the map first uses them, as in one piece.
TEST(TextureRows, TexturesNotFoundInTheOrderTheMapFirstUsesThem)
{
    GameDir game;
    std::vector<std::string> textures;
    for (int i = 0; i < 14; ++i) {
        textures.push_back("missing/m" + std::to_string(i));
        textures.push_back(i % 2 == 0 ? "sky1" : "e1u1/clip");
    }
    std::string map = map_of_textures(textures, 200, true);
    map += map_of_textures({"missing/m3", "late", "sky1", "missing/m0"}, 20, true);
    facetab::ConvertOptions options{true, false, true};
    facetab::MapContext context;
    context.textures = game.sources();
    std::string whole;
    const facetab::FaceCounts faces =
        facetab::convert_map_text(map, whole, options, "\n", context);
    std::vector<std::string> expected;
    for (int i = 0; i < 14; ++i) {
        expected.push_back("missing/m" + std::to_string(i));
    }
    expected.push_back("late");
    EXPECT_EQ(expected, faces.missing_textures.names());
    EXPECT_GT(faces.flags_unknown, 100u);
    for (const std::size_t chunk_size : {std::size_t{64}, std::size_t{1000}}) {
        for (const unsigned workers : {0u, 3u}) {
            SCOPED_TRACE("chunks of " + std::to_string(chunk_size) + ", " +
                         std::to_string(workers) + " workers");
            std::size_t at = 0;
            const facetab::ReadBytes read = [&](char* into, std::size_t size,
                                                std::error_code&) {
                const std::size_t count = std::min(size, map.size() - at);
                std::copy_n(map.data() + at, count, into);
                at += count;
                return count;
            };
            std::string rows;
            const facetab::WriteRows write = [&](std::string_view more,
                                                 std::error_code&) {
                rows.append(more);
                return true;
            };
            facetab::StreamShape shape;
            shape.chunk_size = chunk_size;
            shape.workers = workers;
            const facetab::StreamResult streamed = facetab::convert_map_stream(
                read, write, options, context, "\n", shape);
            EXPECT_EQ(whole.substr(whole.find('\n') + 1), rows);
            EXPECT_TRUE(streamed.faces == faces);
        }
    }
}

// In a batch each map takes its textures from its own job's sources: maps
// of one run may lie in different game directories.
TEST(TextureRows, ABatchJobsSourcesTakeThePlaceOfTheRuns)
{
    GameDir game;
    TempDir dir;
    const std::string map = "{\n{\n" + points() + "e1u1/clip 0 0 0 1 1\n}\n}\n";
    std::vector<facetab::MapJob> jobs;
    for (int job = 0; job < 3; ++job) {
        const fs::path path = dir / ("m" + std::to_string(job) + ".map");
        facetab::testing::write_file(path, map);
        jobs.push_back({path.u8string(),
                        (dir / ("m" + std::to_string(job) + ".csv")).u8string(),
                        job == 1 ? game.sources() : nullptr});
    }
    facetab::ConvertOptions options{false, true, true};
    std::vector<facetab::FaceCounts> faces(jobs.size());
    facetab::BatchReport report;
    report.next = [](std::size_t) {};
    report.done = [&](std::size_t job, const facetab::ConvertResult& result) {
        EXPECT_TRUE(result);
        faces[job] = result.faces;
    };
    facetab::convert_map_files(jobs, options, 2, report);
    const std::string nl(facetab::native_newline);
    const std::string header = "classname,brush,texture,surf_hex,content_hex" + nl;
    EXPECT_EQ(header + "worldspawn,0,e1u1/clip,," + nl,
              facetab::testing::read_file(dir / "m0.csv"));
    EXPECT_EQ(header + "worldspawn,0,e1u1/clip,0x80,0x30000" + nl,
              facetab::testing::read_file(dir / "m1.csv"));
    EXPECT_EQ(1u, faces[0].flags_unknown);
    EXPECT_FALSE(faces[0].textures_searched);
    EXPECT_EQ(0u, faces[1].flags_unknown);
    EXPECT_TRUE(faces[1].textures_searched);
}

// The notes' texts, singular and plural, and the list of textures not
// found: the first ten, then how many more.
TEST(Notes, TextsForEachCount)
{
    facetab::FaceCounts one;
    one.flags_unknown = 1;
    one.textures_searched = true;
    one.missing_textures.add("a/b");
    EXPECT_EQ(
        "Note: m.map: 1 face takes its flags from a texture that was not found; its flag "
        "cells are empty.\n"
        "Note: m.map: 1 texture was not found: a/b\n",
        facetab::notes_text("m.map", one, true));
    facetab::FaceCounts many;
    many.flags_unknown = 30;
    many.textures_searched = true;
    many.patches = 2;
    many.unread_lines = 3;
    for (int i = 0; i < 12; ++i) {
        many.missing_textures.add("t" + std::to_string(i));
        many.missing_textures.add("t0");
    }
    EXPECT_EQ(
        "Note: m.map: 30 faces take their flags from textures that were not found; their "
        "flag cells are empty.\n"
        "Note: m.map: 12 textures were not found: t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, "
        "and 2 more\n"
        "Note: m.map: 2 patches are not converted (they have no faces).\n"
        "Note: m.map: 3 lines inside brushes could not be read as faces.\n",
        facetab::notes_text("m.map", many, true));
    facetab::FaceCounts nothing;
    EXPECT_EQ("", facetab::notes_text("m.map", nothing, true));
    nothing.textures_searched = true;
    EXPECT_EQ("", facetab::notes_text("m.map", nothing, true));
}

}  // namespace

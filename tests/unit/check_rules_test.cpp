// The checks' view of a map: the face records the scanner writes with
// `check` hold exactly the faces, lines, entities, brushes and flags of the
// table's rows under `all`, and a map's findings are the same whole or in
// chunks on any number of threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "convert_text.hpp"
#include "facetab/check/face_record.hpp"
#include "facetab/check/finding_text.hpp"
#include "facetab/check/rules.hpp"
#include "facetab/csv/csv_layouts.hpp"
#include "facetab/csv/row_writer.hpp"
#include "facetab/parse/map_scanner.hpp"
#include "facetab/run/map_file.hpp"
#include "facetab/run/row_sink.hpp"
#include "facetab/textures/texture_defaults.hpp"
#include "game_dir_bytes.hpp"
#include "random_map.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace facetab;
using facetab::testing::pak_bytes;
using facetab::testing::TempDir;
using facetab::testing::wal_bytes;

void put(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    facetab::testing::write_file(path, bytes);
}

// The random maps' usual texture as a .wal in a pak, and the fixture
// maps' textures beside it.
class GameDir {
public:
    GameDir()
    {
        put(dir_ / "pak0.pak",
            pak_bytes({{"textures/e1u1/floor1_3.wal", wal_bytes(0x10, 1, 0)},
                       {"textures/e1u1/clip.wal", wal_bytes(0x80, 0x30000, 0)}}));
        put(dir_ / "textures" / "e1u1" / "glass.wal_json",
            R"({"contents": 2, "flags": 16})");
        put(dir_ / "textures" / "e1u1" / "sky.png", "an image alone");
        sources_ = std::make_unique<TextureSources>(
            std::vector<std::string>{dir_.path().u8string()});
    }
    TextureSources* sources() { return sources_.get(); }
    const fs::path& path() const { return dir_.path(); }

private:
    TempDir dir_;
    std::unique_ptr<TextureSources> sources_;
};

// A record as the row of `all line entity hex` writes it, without a line
// end.
std::string record_row(const FaceRecord& face)
{
    std::string row =
        std::to_string(face.line) + "," + std::to_string(face.entity) + ",";
    append_csv_field(row, face.classname);
    row += "," + std::to_string(face.brush) + ",";
    append_csv_field(row, face.texture);
    row += ",";
    if (face.flags_known) {
        char hex[32];
        char* end = write_hex(hex, face.surface);
        *end++ = ',';
        end = write_hex(end, face.contents);
        row.append(hex, static_cast<std::size_t>(end - hex));
    } else {
        row += ",";
    }
    return row;
}

TEST(FaceRecords, HoldTheFacesOfTheTableRows)
{
    GameDir game;
    for (const bool with_sources : {true, false}) {
        for (std::uint64_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed) +
                         (with_sources ? ", with sources" : ", no sources"));
            const std::string map = facetab::testing::random_map(seed, 300);
            MapContext context;
            context.textures = with_sources ? game.sources() : nullptr;

            ConvertOptions table;
            table.all = table.line = table.entity = table.hex = true;
            std::string csv;
            const FaceCounts counts = convert_map_text(map, csv, table, "\n", context);
            csv.erase(0, csv.find('\n') + 1);  // the header

            ConvertOptions check;
            check.all = check.check = check.records = true;
            MapScanner scanner(check, context, "\n");
            scanner.feed(map);
            scanner.finish();
            std::string rows;
            std::uint64_t unread = 0;
            EXPECT_EQ("", scanner.rows());
            std::string classname = "worldspawn";
            take_records(scanner.records(), classname, [&](const FaceRecord& face) {
                if (face.kind == RecordKind::entity) {
                    return;
                }
                if (face.kind == RecordKind::unread_line) {
                    ++unread;
                    return;
                }
                EXPECT_EQ(face.textures_searched, with_sources);
                rows += record_row(face) + "\n";
            });
            EXPECT_EQ(csv, rows);
            EXPECT_EQ(counts.unread_lines, unread);
            EXPECT_EQ(counts, scanner.faces());
        }
    }
}

// A map of many brushes, each the same few lines, so that chunks of a
// kilobyte cut brushes and entities anywhere: a mixed brush, a texture
// lit on some faces, a missing texture, faces that differ from their
// texture and a line that is no face.
std::string many_brushes()
{
    const std::string points = "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) ";
    std::string map;
    for (int entity = 0; entity < 40; ++entity) {
        map += "{\n\"classname\" \"";
        map += entity == 0 ? "worldspawn" : "func_wall" + std::to_string(entity);
        map += "\"\n";
        for (int brush = 0; brush < 12; ++brush) {
            map += "// brush " + std::to_string(brush) + "\n{\n";
            map += points + "e1u1/floor1_3 0 0 0 1 1 1 16 0\n";
            map += points + "e1u1/floor1_3 0 0 0 1 1 " +
                   std::to_string(brush % 3 == 0 ? 2 : 1) + " " +
                   std::to_string(brush % 4 == 0 ? 17 : 16) + " 0\n";
            map += points + "e1u1/clip 0 0 0 1 1 0 0 0\n";
            map +=
                points + "e1u1/missing" + std::to_string(brush % 5) + " 0 0 0 1 1\n";
            if (brush % 7 == 0) {
                map += "( not a face\n";
            }
            map += "}\n";
        }
        map += "}\n";
    }
    return map;
}

std::string findings_text(const std::vector<Finding>& findings)
{
    std::string text;
    for (const Finding& finding : findings) {
        text += finding_line("m.map", finding);
    }
    return text;
}

TEST(FaceStudy, FindsTheSameInChunksOnAnyNumberOfThreads)
{
    GameDir game;
    TempDir dir;
    const fs::path map = dir / "m.map";
    put(map, many_brushes());
    ConvertOptions options;
    options.all = options.check = options.records = true;

    std::string whole;
    for (const unsigned workers : {0U, 1U, 4U, 16U}) {
        for (const std::size_t chunk : {std::size_t{1} << 10, std::size_t{256} << 10}) {
            SCOPED_TRACE(std::to_string(workers) + " workers, chunks of " +
                         std::to_string(chunk));
            NoRows rows;
            const StreamShape shape{chunk, workers, nullptr};
            const ConvertResult result =
                convert_map_into(map.u8string(), rows, options, game.sources(), shape);
            ASSERT_TRUE(result) << result.message();
            const std::string text = findings_text(result.findings);
            if (whole.empty()) {
                whole = text;
                continue;
            }
            EXPECT_EQ(whole, text);
        }
    }
    // The count of each rule, from the map's make-up: each brush's clip
    // face writes no flags and its texture has some, so every brush is
    // mixed too; its second floor face differs when the brush's number is
    // a multiple of 3 or 4, and is lit when it is a multiple of 4.
    FindingTally tally;
    NoRows rows;
    const ConvertResult result =
        convert_map_into(map.u8string(), rows, options, game.sources());
    ASSERT_TRUE(result);
    tally.add_map(result.findings, {});
    const auto count = [&](Rule rule) {
        return tally.by_rule[static_cast<std::size_t>(rule)];
    };
    EXPECT_EQ(5U, count(Rule::missing_texture));
    EXPECT_EQ(40U * 12, count(Rule::mixed_contents));
    EXPECT_EQ(1U, count(Rule::light_some_faces));  // floor1_3, the map over
    EXPECT_EQ(40U * (12 + 6), count(Rule::flags_differ));
    EXPECT_EQ(40U * 2, count(Rule::unread_line));  // brushes 0 and 7
    EXPECT_EQ(0U, count(Rule::trans33_and_trans66));
}

}  // namespace

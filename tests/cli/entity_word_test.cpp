// The `entity` word end to end: the entity column on a map of several
// entities, alone and beside `all`, `line` and a table of many maps.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_harness.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace facetab::testing;

std::string fixture(std::string_view name)
{
    return read_file(fs::path(FACETAB_FIXTURES) / name);
}

const std::string passed_over_note =
    "Note: ents.map: 3 faces were not converted (Valve 220 form, no trailing integers, no brush "
    "marker, or brush primitive); add the word all to convert them.\n";

// Each entity numbered from the top of its map, worldspawn 0 and the
// light without brushes counted too; with `all`, the unmarked brushes' numbers
// count within their entity, so entity and brush name each brush once.
// The column comes after map and line and before classname, whatever the
// order of the words.
TEST(EntityWord, NumbersEachFacesEntityFromTheTopOfItsMap)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string table;  // the CSV's file name, "-" for standard output
        std::vector<std::string_view> rows;
        std::string err;
    };
    const Case cases[] = {
        {"entity",
         {"ents.map", "entity"},
         "ents.csv",
         {"entity,classname,brush,texture,surf,content",
          "0,worldspawn,0,base/floor,0,0", "0,worldspawn,1,base/wall,0,0",
          "2,func_group,0,group/a,0,0", "3,func_group,1,group/d,0,0"},
         passed_over_note},
        {"entity and all, full hex",
         {"ents.map", "all", "entity", "full", "hex"},
         "ents.csv",
         {"entity,classname,brush,texture,h_shift,v_shift,rotate,h_stretch,v_stretch,"
          "surf_hex,content_hex,value",
          "0,worldspawn,0,base/floor,0,0,0,1.000000,1.000000,0x0,0x0,0",
          "0,worldspawn,1,base/wall,0,0,0,1.000000,1.000000,0x0,0x0,0",
          "2,func_group,0,group/a,0,0,0,1.000000,1.000000,0x0,0x0,0",
          "2,func_group,1,group/b,0,0,0,1.000000,1.000000,0x0,0x0,0",
          "3,func_group,0,group/c,0,0,0,1.000000,1.000000,0x0,0x0,0",
          "3,func_group,1,group/d,0,0,0,1.000000,1.000000,0x0,0x0,0",
          "4,func_door,0,door/metal,0,0,0,1.000000,1.000000,0x0,0x0,0"},
         ""},
        {"entity before line",
         {"ents.map", "entity", "line"},
         "ents.csv",
         {"line,entity,classname,brush,texture,surf,content",
          "9,0,worldspawn,0,base/floor,0,0", "13,0,worldspawn,1,base/wall,0,0",
          "26,2,func_group,0,group/a,0,0", "40,3,func_group,1,group/d,0,0"},
         passed_over_note},
        {"table of two maps, line and all",
         {"*.map", "line", "all", "entity", "-o", "t.csv"},
         "t.csv",
         {"map,line,entity,classname,brush,texture,surf,content",
          "a.map,5,0,worldspawn,0,a/one,0,0", "a.map,12,1,func_wall,0,a/two,0,0",
          "ents.map,9,0,worldspawn,0,base/floor,0,0",
          "ents.map,13,0,worldspawn,1,base/wall,0,0",
          "ents.map,26,2,func_group,0,group/a,0,0",
          "ents.map,29,2,func_group,1,group/b,0,0",
          "ents.map,36,3,func_group,0,group/c,0,0",
          "ents.map,40,3,func_group,1,group/d,0,0",
          "ents.map,47,4,func_door,0,door/metal,0,0"},
         ""},
        {"table on standard output",
         {"*.map", "entity", "-o", "-"},
         "-",
         {"map,entity,classname,brush,texture,surf,content",
          "a.map,0,worldspawn,0,a/one,0,0", "a.map,1,func_wall,0,a/two,0,0",
          "ents.map,0,worldspawn,0,base/floor,0,0",
          "ents.map,0,worldspawn,1,base/wall,0,0",
          "ents.map,2,func_group,0,group/a,0,0", "ents.map,3,func_group,1,group/d,0,0"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "ents.map", fixture("several_entities.map"));
        write_file(
            dir / "a.map",
            "{\n\"classname\" \"worldspawn\"\n"
            "// brush 0\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) a/one 0 0 0 1 1 0 0 0\n}\n}\n"
            "{\n\"classname\" \"func_wall\"\n"
            "// brush 0\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) a/two 0 0 0 1 1 0 0 0\n}\n}\n");
        const auto result = facetab_in(dir, c.args);
        EXPECT_EQ(0, result.status) << result.err;
        if (c.table == "-") {
            // Standard output reads in its LF form on every platform.
            std::string expected;
            for (const std::string_view row : c.rows) {
                expected += std::string(row) + "\n";
            }
            EXPECT_EQ(expected, result.out);
            continue;
        }
        std::string expected;
        for (const std::string_view row : c.rows) {
            expected += lines({row});
        }
        EXPECT_EQ(expected, read_file(dir / c.table));
        if (c.args[0] == "ents.map") {
            EXPECT_EQ(converted("ents.map", c.table), result.out);
            EXPECT_EQ(c.err, result.err);
        }
    }
}

}  // namespace

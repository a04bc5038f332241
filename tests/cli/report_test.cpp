// --report end to end on a small mod (report_mod.hpp): the counts its
// map rows and texture cards carry against the table the same run
// writes, the pictures against the textures' pixels, HTML in names shown
// as text, a page that loads nothing and is the same on every run, and
// the command lines and targets that give no page.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli_harness.hpp"
#include "picture_bytes.hpp"
#include "report_mod.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace facetab::testing;

using Attributes = std::map<std::string, std::string>;

// An attribute value with the page's character references undone.
std::string unescaped(std::string_view text)
{
    static const std::pair<std::string_view, char> references[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        bool replaced = false;
        for (const auto& [reference, c] : references) {
            if (text.substr(at, reference.size()) == reference) {
                out += c;
                at += reference.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += text[at++];
        }
    }
    return out;
}

// The data- attributes of each tag of the page that starts with `opening`
// (as `<tr data-map=`), in page order.
std::vector<Attributes> tags(const std::string& page, std::string_view opening)
{
    std::vector<Attributes> found;
    for (std::size_t at = page.find(opening); at != std::string::npos;
         at = page.find(opening, at + 1)) {
        const std::string tag = page.substr(at, page.find('>', at) - at);
        Attributes attributes;
        for (std::size_t name = tag.find(" data-"); name != std::string::npos;
             name = tag.find(" data-", name + 1)) {
            const std::size_t equals = tag.find("=\"", name);
            const std::size_t end = tag.find('"', equals + 2);
            attributes[tag.substr(name + 1, equals - name - 1)] =
                unescaped(tag.substr(equals + 2, end - equals - 2));
        }
        found.push_back(attributes);
    }
    return found;
}

// Rows of the table of `all -o`: map,classname,brush,texture,surf,content.
struct TableCounts {
    std::map<std::string, int> map_faces;
    std::map<std::string, int> texture_faces;
    std::map<std::string, std::map<std::string, int>> texture_maps;
};

TableCounts counted(const std::string& table)
{
    TableCounts counts;
    std::istringstream text(table);
    bool header = true;
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (header) {
            EXPECT_EQ("map,classname,brush,texture,surf,content", line);
            header = false;
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string field; std::getline(cells, field, ',');) {
            fields.push_back(field);
        }
        EXPECT_EQ(6u, fields.size()) << line;
        if (fields.size() != 6) {
            continue;
        }
        ++counts.map_faces[fields[0]];
        ++counts.texture_faces[fields[3]];
        ++counts.texture_maps[fields[3]][fields[0]];
    }
    return counts;
}

// The mod and the report of its maps with their table.
struct ReportedMod {
    TempDir dir;
    ProcessResult result;
    std::string page;
    std::string table;

    ReportedMod()
    {
        write_report_mod(dir.path());
        result = facetab_in(dir, {"mod/maps/*.map", "--report", "r.html", "all",
                                  "-o", "t.csv"});
        page = read_file(dir / "r.html");
        table = read_file(dir / "t.csv");
    }
};

// The texture cards by name.
std::map<std::string, Attributes> cards_of(const std::string& page)
{
    std::map<std::string, Attributes> cards;
    for (const Attributes& card : tags(page, "<div class=\"card")) {
        if (card.count("data-texture") != 0) {  // not the cards' own <div>
            cards[card.at("data-texture")] = card;
        }
    }
    return cards;
}

TEST(Report, CountsOfTheMapsAndCardsAreTheTablesRows)
{
    const ReportedMod mod;
    EXPECT_EQ(0, mod.result.status) << mod.result.err;
    EXPECT_NE(std::string::npos, mod.result.out.find("Report saved to: r.html\n"))
        << mod.result.out;
    const TableCounts table = counted(mod.table);

    const std::vector<Attributes> rows = tags(mod.page, "<tr data-map=");
    const std::vector<ModMap> maps = report_mod_maps();
    ASSERT_EQ(maps.size(), rows.size());
    for (std::size_t i = 0; i < maps.size(); ++i) {
        SCOPED_TRACE(maps[i].name);
        EXPECT_EQ(maps[i].name, rows[i].at("data-map"));
        EXPECT_EQ(std::to_string(table.map_faces.at(maps[i].name)),
                  rows[i].at("data-faces"));
        EXPECT_EQ(std::to_string(maps[i].entities), rows[i].at("data-entities"));
        EXPECT_EQ(std::to_string(maps[i].brushes), rows[i].at("data-brushes"));
    }

    const std::map<std::string, Attributes> cards = cards_of(mod.page);
    EXPECT_EQ(report_mod_textures().size(), cards.size());
    for (const std::string& texture : report_mod_textures()) {
        SCOPED_TRACE(texture);
        ASSERT_EQ(1u, cards.count(texture));
        const Attributes& card = cards.at(texture);
        EXPECT_EQ(std::to_string(table.texture_faces.at(texture)),
                  card.at("data-faces"));
        EXPECT_EQ(std::to_string(table.texture_maps.at(texture).size()),
                  card.at("data-maps"));
        const bool missing = texture == "x/gone" || texture == hostile_texture;
        EXPECT_EQ(missing ? "0" : "1", card.at("data-found"));
    }
    // The image alone is found, with nothing to show.
    const std::size_t flat = mod.page.find("data-texture=\"x/flat\"");
    ASSERT_NE(std::string::npos, flat);
    EXPECT_EQ(mod.page.find("<div class=\"none\">no preview</div>", flat),
              mod.page.find('>', flat) + 1);
}

// Each picture, decoded from its card's data: URI, holds the texture's
// pixels: a .wal's indices through the pak's palette, a PNG's and a TGA's
// own colours (the TGA's alpha kept). None is large enough to be scaled.
TEST(Report, PicturesHoldTheTexturesPixels)
{
    const ReportedMod mod;
    constexpr std::string_view uri = "<img src=\"data:image/png;base64,";
    for (const ModPicture& expected : report_mod_pictures()) {
        SCOPED_TRACE(expected.texture);
        const std::size_t card =
            mod.page.find("data-texture=\"" + expected.texture + "\"");
        ASSERT_NE(std::string::npos, card);
        const std::size_t img = mod.page.find(uri, card);
        ASSERT_EQ(mod.page.find('>', card) + 1, img) << "no picture first in its card";
        const std::string png = from_base64(std::string_view(mod.page).substr(
            img + uri.size(), mod.page.find('"', img + uri.size()) - img - uri.size()));
        RgbaPixels pixels;
        std::string reason;
        ASSERT_TRUE(decode_image(png, pixels, reason)) << reason;
        ASSERT_EQ(expected.pixels.width, pixels.width);
        ASSERT_EQ(expected.pixels.height, pixels.height);
        for (int y = 0; y < pixels.height; ++y) {
            for (int x = 0; x < pixels.width; ++x) {
                ASSERT_EQ(expected.pixels.at(x, y), pixels.at(x, y))
                    << "at " << x << ", " << y;
            }
        }
    }
    // The .wal's colours are the palette's, not grey.
    EXPECT_EQ(mod.page.find("grey from the indices"), std::string::npos);
}

// HTML in a texture name or a classname is text: escaped in the cards,
// the class table and the findings, never markup. The page asks for
// nothing outside itself and forbids it.
TEST(Report, NamesAreTextAndThePageLoadsNothing)
{
    const ReportedMod mod;
    const std::string& page = mod.page;
    EXPECT_NE(std::string::npos,
              page.find("<h3>&lt;script&gt;alert(1)&lt;/script&gt;</h3>"));
    EXPECT_NE(std::string::npos,
              page.find("data-class=\"&lt;img src=x onerror=alert(1)&gt;\""));
    EXPECT_NE(std::string::npos,
              page.find("<td>&lt;img src=x onerror=alert(1)&gt;</td>"));
    for (const std::string_view raw : {"<script", "<img src=x", "</script"}) {
        EXPECT_EQ(std::string::npos, page.find(raw)) << raw;
    }
    for (const std::string_view outside :
         {"http:", "https:", "src=\"/", "href=", "url(", "@import"}) {
        EXPECT_EQ(std::string::npos, page.find(outside)) << outside;
    }
    EXPECT_NE(std::string::npos,
              page.find("<meta http-equiv=\"Content-Security-Policy\" "
                        "content=\"default-src 'none'; img-src data:; style-src "
                        "'unsafe-inline'\">"));
    // Every src attribute is a picture of its own.
    std::size_t sources = 0;
    for (std::size_t at = page.find("src=\""); at != std::string::npos;
         at = page.find("src=\"", at + 1)) {
        EXPECT_EQ(0, page.compare(at, 27, "src=\"data:image/png;base64,"))
            << page.substr(at, 40);
        ++sources;
    }
    EXPECT_EQ(report_mod_pictures().size(), sources);
}

// The same maps give the same bytes, run after run and whichever way they
// are converted or checked; a check run keeps its own status.
TEST(Report, SameMapsGiveTheSameBytes)
{
    const ReportedMod mod;
    const ProcessResult again = facetab_in(
        mod.dir, {"mod/maps/*.map", "--report=r2.html", "all", "-o", "t2.csv"});
    EXPECT_EQ(0, again.status);
    EXPECT_EQ(mod.page, read_file(mod.dir / "r2.html"));

    const ProcessResult check =
        facetab_in(mod.dir, {"mod/maps/*.map", "check", "--report", "c.html"});
    EXPECT_EQ(2, check.status);  // the textures not found are findings
    EXPECT_NE(std::string::npos, check.out.find("Textures not found (2): "));
    // Its messages go beside the findings, on the error stream.
    EXPECT_NE(std::string::npos, check.err.find("Report saved to: c.html\n"));
    EXPECT_EQ(mod.page, read_file(mod.dir / "c.html"));
}

TEST(Report, WrongCommandLinesAreUsageErrors)
{
    const std::string map = "{\n\"classname\" \"worldspawn\"\n}\n";
    expect_usage({"a.map", "--report", "r.html", "--report", "s.html"}, map,
                 "Error: --report is given twice");
    expect_usage({"a.map", "--report=r.html", "--report=s.html"}, map,
                 "Error: --report is given twice");
    expect_usage({"a.map", "--report"}, map, "Error: --report needs a file name");
    expect_usage({"a.map", "--report="}, map, "Error: --report needs a file name");
}

// A report named as one of the maps is refused before any map is read,
// the map as it was; a report that cannot be made fails the run (its
// maps converted) and leaves no file behind.
TEST(Report, TargetsThatCannotBeTheReport)
{
    TempDir dir;
    write_report_mod(dir.path());
    const std::string a_map = read_file(dir / "mod" / "maps" / "a.map");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"mod/maps/*.map", "--report", "mod/maps/a.map"},
             {"mod/maps/a.map", "check", "--report=mod/maps/a.map"}}) {
        SCOPED_TRACE(command_line(args));
        const ProcessResult result = facetab_in(dir, args);
        EXPECT_EQ(1, result.status);
        EXPECT_EQ("", result.out);
        EXPECT_EQ("Error: the report mod/maps/a.map is one of the maps\n", result.err);
        EXPECT_EQ(a_map, read_file(dir / "mod" / "maps" / "a.map"));
        EXPECT_EQ("a.map\nb.map\n", list_dir(dir / "mod" / "maps"));
    }

    struct Case {
        const char* name;
        std::string report;
        std::string reason;
    };
    const Case cases[] = {
#ifdef _WIN32
        {"a missing folder", "none/r.html", "Path not found"},
#else
        {"a missing folder", "none/r.html", "No such file or directory"},
#endif
        {"a folder", "mod", "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = list_dir(dir.path());
        const ProcessResult result = facetab_in(
            dir, {"mod/maps/*.map", "--report", c.report, "all", "-o", "t.csv"});
        EXPECT_EQ(1, result.status);
        EXPECT_NE(std::string::npos,
                  result.err.find("Error opening report file " + c.report + ": " +
                                  c.reason + "\n"))
            << result.err;
        EXPECT_EQ(std::string::npos, result.out.find("Report saved"));
        // Told before anything is converted: no table either.
        EXPECT_EQ(std::string::npos, result.out.find("Processing:"));
        EXPECT_EQ(before, list_dir(dir.path()));
        EXPECT_EQ("maps\npak0.pak\ntextures\n", list_dir(dir / "mod"));
    }
}

}  // namespace

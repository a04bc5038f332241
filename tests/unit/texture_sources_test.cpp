// Texture sources: a game directory's files (paks, then loose files) and
// the defaults a texture's metadata gives (.wal_json over .wal over an
// image alone over missing), with the warnings for files passed over. The
// tests write their own tiny paks, .wal headers and sidecars.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "game_dir_bytes.hpp"
#include "facetab/textures/game_files.hpp"
#include "temp_dir.hpp"
#include "facetab/textures/texture_defaults.hpp"

namespace {

namespace fs = std::filesystem;
using facetab::GameFileProblem;
using facetab::GameFiles;
using facetab::TextureDefaults;
using facetab::TextureLookup;
using facetab::TextureSources;
using facetab::TextureWarning;
using facetab::testing::pak_bytes;
using facetab::testing::pak_entry;
using facetab::testing::PakFile;
using facetab::testing::TempDir;
using facetab::testing::wal_bytes;
using facetab::testing::int32_bytes;

// Writes `bytes` to `dir`/`name` ('/' between folders), making the folders.
void put(const fs::path& dir, const std::string& name, const std::string& bytes)
{
    // Names are UTF-8, so the path goes through u8path: a plain narrow string would be read in the
    // system's code page on Windows. `name` must be relative, because an absolute one would
    // replace `dir` in the join.
    const fs::path path = dir / fs::u8path(name);
    // Folders that are already there are no error, so several files can be put into one folder in
    // any order. A real failure throws and ends the test.
    fs::create_directories(path.parent_path());
    facetab::testing::write_file(path, bytes);
}

// Gives a path in the form the sources take directories in and report files in, so expected and
// actual paths compare byte for byte, whatever the system's own path encoding.
std::string text(const fs::path& path) { return path.u8string(); }

// Found, with defaults read from a .wal or a .wal_json.
TextureDefaults found(std::int32_t contents, std::int32_t surface, std::int32_t value)
{
    // The order here is contents, surface, value, while wal_bytes takes the surface flags first. A
    // file written with wal_bytes(4, 5, 6) is therefore expected as found(5, 4, 6); swapping the
    // two is the easy mistake when adding a case.
    return TextureDefaults{true, contents, surface, value, true};
}

// Found, with nothing read that gives defaults: an image alone, or
// texture files that could not be read.
const TextureDefaults no_stored_defaults{true, 0, 0, 0, false};

// Value-initialized, so `found` is false. This is a different answer from found(0, 0, 0), where a
// file was read and held zeros, and from no_stored_defaults, where only the last flag differs.
const TextureDefaults missing{};

// Turns defaults into one line, so that a failed comparison shows the fields by name. When nothing
// was found the numbers are left out, so two missing results compare equal whatever else they
// hold.
std::string describe(const TextureDefaults& d)
{
    return d.found
               ? "found contents " + std::to_string(d.contents) + " surface " +
                     std::to_string(d.surface) + " value " +
                     std::to_string(d.value) + (d.stored ? " stored" : " not stored")
               : "missing";
}

// A macro and not a function, so that a failure is reported at the line of the test that used it.
#define EXPECT_DEFAULTS(expected, actual) \
    EXPECT_EQ(describe(expected), describe(actual))

// --- The game directory's file system -----------------------------------

std::string read_whole(const GameFiles& files, const std::string& name)
{
    // Returns the file's contents, or "(none)" when find gives nothing, so a test can check both
    // outcomes with one string comparison. No test file may hold the text "(none)" itself.
    const auto file = files.find(name);
    if (!file) {
        return "(none)";
    }
    std::string bytes;
    GameFileProblem problem;
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
    // void. The limit of 1000 bytes is well above the short texts read here, so they come back
    // whole.
    EXPECT_TRUE(files.read(*file, 1000, bytes, problem)) << problem.reason;
    return bytes;
}

TEST(GameFiles, PaksFromNineDownToZeroThenLooseFiles)
{
    // Each name is missing from one more of the higher places: a is in pak9, pak2, pak0 and loose,
    // b starts at pak2, and c is only loose. The paks are not written in search order, so the
    // order of creation cannot produce the right answer by chance.
    TempDir dir;
    put(dir.path(), "pak0.pak",
        pak_bytes(
            {{"textures/a.wal", "a from pak0"}, {"textures/b.wal", "b from pak0"}}));
    put(dir.path(), "pak9.pak", pak_bytes({{"textures/a.wal", "a from pak9"}}));
    put(dir.path(), "pak2.pak",
        pak_bytes(
            {{"textures/a.wal", "a from pak2"}, {"textures/b.wal", "b from pak2"}}));
    put(dir.path(), "textures/a.wal", "a loose");
    put(dir.path(), "textures/b.wal", "b loose");
    put(dir.path(), "textures/c.wal", "c loose");
    std::vector<GameFileProblem> problems;
    const GameFiles files(text(dir.path()), problems);
    EXPECT_TRUE(problems.empty());

    EXPECT_EQ("a from pak9", read_whole(files, "textures/a.wal"));
    EXPECT_EQ("b from pak2", read_whole(files, "textures/b.wal"));
    EXPECT_EQ("c loose", read_whole(files, "textures/c.wal"));
    EXPECT_EQ("(none)", read_whole(files, "textures/d.wal"));
    // A pak's first entry of a name wins over a later one of the same name.
    TempDir twice;
    // The two entries differ only in case, and pak lookups ignore case, so both match the name
    // asked for below. The contents tell which one was taken.
    put(twice.path(), "pak0.pak",
        pak_bytes({{"textures/A.wal", "first"}, {"textures/a.wal", "second"}}));
    const GameFiles twice_files(text(twice.path()) + "/", problems);
    EXPECT_EQ("first", read_whole(twice_files, "textures/a.wal"));
    // A read stops at the limit asked for, inside a pak and outside.
    std::string bytes;
    GameFileProblem problem;
    // Stopping at the limit counts as success, not as a problem: 4 bytes of "a from pak9" give "a
    // fr". The second read uses the same string and must replace it, giving "c lo" and not "a frc
    // lo".
    ASSERT_TRUE(files.read(*files.find("textures/a.wal"), 4, bytes, problem));
    EXPECT_EQ("a fr", bytes);
    ASSERT_TRUE(files.read(*files.find("textures/c.wal"), 4, bytes, problem));
    EXPECT_EQ("c lo", bytes);
}

TEST(GameFiles, PakEntriesIgnoreCaseAndLooseFilesAreTriedAsWrittenThenInLowerCase)
{
    TempDir dir;
    // The pak entry has capitals and the loose file has none. Asking in lower case, in capitals
    // and in mixed case then shows that the pak compares without case, while the loose file is
    // reached through the lower-case form of the name.
    put(dir.path(), "pak0.pak", pak_bytes({{"textures/E1U1/Clip.wal", "pak clip"}}));
    put(dir.path(), "textures/e1u1/sky1.wal", "loose sky");
    std::vector<GameFileProblem> problems;
    const GameFiles files(text(dir.path()), problems);

    EXPECT_EQ("pak clip", read_whole(files, "textures/e1u1/clip.wal"));
    EXPECT_EQ("pak clip", read_whole(files, "textures/E1U1/CLIP.WAL"));
    EXPECT_EQ("loose sky", read_whole(files, "textures/E1U1/Sky1.wal"));
#ifndef _WIN32
    // On a file system that tells case apart, the name as written comes
    // first, and only a name with no file of its own falls to lower case.
    put(dir.path(), "textures/Mixed/Case.wal", "as written");
    // Two files whose names differ only in case need a file system that keeps them apart; on
    // Windows this second write would replace the first. That is why the block is left out there.
    put(dir.path(), "textures/mixed/case.wal", "lower case");
    EXPECT_EQ("as written", read_whole(files, "textures/Mixed/Case.wal"));
    // No file has this exact spelling, so the whole name is lowered, folders included, and gives
    // textures/mixed/case.wal. The file under Mixed/Case.wal is not considered, although it
    // matches when case is ignored.
    EXPECT_EQ("lower case", read_whole(files, "textures/MIXED/CASE.wal"));
    // A longer name that merely begins like an existing file must not match it.
    EXPECT_EQ("(none)", read_whole(files, "textures/mixed/CASE.wal.png"));
#endif
}

TEST(GameFiles, LooseFilesByNamesOfAnyLanguage)
{
    TempDir dir;
    // The names are spelled as UTF-8 bytes, so the test does not depend on the character set the
    // compiler assumes for the source. The game directory itself has such a name, which puts the
    // pak's path through the same conversion as the loose file's.
    const std::string game =
        text(dir / "\xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0 \xE6\x97\xA5\xE6\x9C\xAC");
    put(fs::u8path(game), "textures/\xF0\x9F\x98\x80/\xC3\xA9t\xC3\xA9.wal",
        "emoji folder");
    put(fs::u8path(game), "pak0.pak", pak_bytes({{"textures/x.wal", "in a pak"}}));
    std::vector<GameFileProblem> problems;
    const GameFiles files(game, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ("emoji folder",
              read_whole(files, "textures/\xF0\x9F\x98\x80/\xC3\xA9t\xC3\xA9.wal"));
    EXPECT_EQ("in a pak", read_whole(files, "textures/x.wal"));
}

// A pak that does not read as one is named in one warning and passed over:
// the pak below it and the loose files still answer.
TEST(GameFiles, BrokenPaksAreWarnedOnceAndPassedOver)
{
    // The broken paks that carry an entry name textures/t.wal, the same file that lies loose
    // below. If a broken pak were used after all, its entry would win and the defaults expected
    // for t would not come out.
    const std::string good_file = "textures/t.wal";
    const std::string good_bytes = "from the broken pak, 40 bytes or more long";
    const std::string valid = pak_bytes({{good_file, good_bytes}});
    // Rewrites the 8 bytes after the PACK mark, which are the directory's offset and its length,
    // and leaves the rest of the good pak alone. Each case then breaks one field, and only the
    // check meant for it can answer.
    const auto with_header = [&](std::int64_t offset, std::int64_t length) {
        std::string bytes = valid;
        bytes.replace(4, 8, int32_bytes(offset) + int32_bytes(length));
        return bytes;
    };
    // The directory is one entry of 64 bytes at the end of the pak. With 42 bytes of contents
    // after the 12-byte header, the pak is 118 bytes long and its directory starts at 54.
    const std::int64_t directory_at = static_cast<std::int64_t>(valid.size()) - 64;
    // The directory fits exactly, 12 + 64 = 76 bytes, so only the entry is at fault: it claims
    // bytes 12 to 112 of a 76-byte file.
    const std::string entry_past_end =
        "PACK" + int32_bytes(12) + int32_bytes(64) + pak_entry(good_file, 12, 100);
    // Offset -4 with length 8 ends at byte 4, which is inside the file. Comparing only the end
    // with the file's size would let it pass; the start has to be checked too.
    const std::string entry_negative =
        "PACK" + int32_bytes(12) + int32_bytes(64) + pak_entry(good_file, -4, 8);
    // The numbers keep the checks apart. A directory at 54 with length 128 would end at 182 in a
    // 118-byte file. Offset -64 with length 64 ends at 0, so only its sign is wrong. Length -64 is
    // a multiple of 64 and must fail for its range. Offset 54 - 36 = 18 with length 100 ends
    // exactly at 118, so only the multiple of 64 is left to complain about.
    const struct {
        const char* what;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"bad magic", "PAKK" + valid.substr(4),
         "not a pak file (no PACK at its start)"},
        {"shorter than its header", "PACK", "not a pak file (no PACK at its start)"},
        {"empty", "", "not a pak file (no PACK at its start)"},
        {"directory past the end", with_header(directory_at, 128),
         "its directory reaches outside the file"},
        {"directory at a negative offset", with_header(-64, 64),
         "its directory reaches outside the file"},
        {"negative directory length", with_header(directory_at, -64),
         "its directory reaches outside the file"},
        {"directory length not a multiple of 64", with_header(directory_at - 36, 100),
         "its directory length, 100, is not a multiple of 64"},
        {"an entry past the end", entry_past_end,
         "its entry textures/t.wal reaches outside the file"},
        {"an entry at a negative offset", entry_negative,
         "its entry textures/t.wal reaches outside the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        put(dir.path(), "pak1.pak", c.bytes);
        put(dir.path(), "pak0.pak",
            pak_bytes({{"textures/u.wal", wal_bytes(1, 2, 3)}}));
        put(dir.path(), "textures/t.wal", wal_bytes(4, 5, 6));
        // Building the sources already opens the paks and reads their directories, so the warning
        // is there before any texture is asked for.
        TextureSources sources({text(dir.path())});
        const auto warnings = sources.take_warnings();
        // Fatal, because the lines below index the first warning.
        ASSERT_EQ(1u, warnings.size());
        EXPECT_EQ(TextureWarning::Kind::pak, warnings[0].kind);
        EXPECT_EQ(text(dir / "pak1.pak"), warnings[0].file);
        EXPECT_EQ(c.reason, warnings[0].reason);
        // t comes from the loose file and u from pak0, so neither place below the broken pak1 was
        // lost with it.
        EXPECT_DEFAULTS(found(5, 4, 6), sources.defaults("t"));
        EXPECT_DEFAULTS(found(2, 1, 3), sources.defaults("u"));
        // The lookups above must not report the broken pak again; the earlier call had already
        // taken its one warning.
        EXPECT_TRUE(sources.take_warnings().empty());
    }
    // The same checks pass a good pak, empty or not.
    std::vector<facetab::PakEntry> entries;
    std::string reason;
    TempDir dir;
    put(dir.path(), "good.pak", valid);
    put(dir.path(), "empty.pak", pak_bytes({}));
    EXPECT_TRUE(facetab::read_pak_directory(text(dir / "good.pak"), entries, reason));
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(good_file, entries[0].name);
    // The contents begin right after the 12-byte header: the PACK mark, the directory's offset and
    // its length.
    EXPECT_EQ(12u, entries[0].offset);
    EXPECT_EQ(good_bytes.size(), entries[0].length);
    EXPECT_TRUE(facetab::read_pak_directory(text(dir / "empty.pak"), entries, reason));
    // The same vector still held the good pak's entry, so reading a directory must replace what is
    // there and not add to it.
    EXPECT_TRUE(entries.empty());
}

// Each pak is opened once, as its game directory is: its entries are read
// through that handle, from the very file whose directory was read.
TEST(GameFiles, EachPakIsOpenedOnceAndReadThroughThatHandle)
{
    // A pak renamed over the first one later changes nothing: the entries
    // are still the first pak's, not its offsets applied to another file.
    TempDir dir;
    // The later pak holds the two names in the opposite order and with other numbers, so each
    // mistake shows. Reading a through the old offset in the new file would hit the new b and give
    // found(32, 8, 0); reading the new directory would give found(64, 16, 5). Only the first pak
    // gives found(1, 4, 0).
    put(dir.path(), "pak0.pak",
        pak_bytes({{"textures/a.wal", wal_bytes(4, 1, 0)},
                   {"textures/b.wal", wal_bytes(1, 2, 3)}}));
    TextureSources sources({text(dir.path())});
    put(dir.path(), "new.pak",
        pak_bytes({{"textures/b.wal", wal_bytes(8, 32, 0)},
                   {"textures/a.wal", wal_bytes(16, 64, 5)}}));
    // With an error code the rename does not throw. The code is not looked at, because both
    // outcomes lead to the same expectations.
    std::error_code renamed;
    fs::rename(dir / "new.pak", dir / "pak0.pak", renamed);
    // Windows may refuse to rename over an open file; then the first pak
    // is there anyway.
    EXPECT_DEFAULTS(found(1, 4, 0), sources.defaults("a"));
    EXPECT_DEFAULTS(found(2, 1, 3), sources.defaults("b"));
    EXPECT_TRUE(sources.take_warnings().empty());

    // A pak cut short after it was opened: the reason is that.
    TempDir cut;
    const std::string pak =
        pak_bytes({{"textures/a.wal", wal_bytes(4, 1, 0)}, {"textures/b.wal", "b"}});
    put(cut.path(), "pak0.pak", pak);
    // Must be built before the file is cut: the directory lies at the end of the pak, so a pak
    // already cut to 50 bytes would be passed over as broken and a would be missing.
    TextureSources cut_sources({text(cut.path())});
    // Cuts the open file itself, unlike the rename above, which puts another file under the name.
    // Byte 50 lies inside the first entry, which runs to byte 120.
    fs::resize_file(cut / "pak0.pak", 50);
    // The entry is in the directory, so the texture counts as found; only its numbers are unknown.
    // The failed read does not turn it into a missing texture.
    EXPECT_DEFAULTS(no_stored_defaults, cut_sources.defaults("a"));
    const auto warnings = cut_sources.take_warnings();
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ(TextureWarning::Kind::wal, warnings[0].kind);
    // For a file inside a pak the warning's `file` is the pak on disk and `entry` is the name
    // within it. For a loose file `entry` is empty.
    EXPECT_EQ(text(cut / "pak0.pak"), warnings[0].file);
    EXPECT_EQ("textures/a.wal", warnings[0].entry);
    EXPECT_EQ(
        "cannot be read: the pak now ends at byte 50, before the end of this "
        "entry at byte 120",
        warnings[0].reason);
}

// --- A texture's defaults -------------------------------------------------

TEST(TextureDefaults, FirstMatchInOneGameDirectory)
{
    // It has no flags key on purpose. Over a .wal of surface 16, contents 32 and value 64 the
    // result is found(1, 16, 7): contents and value from the sidecar, surface from the .wal.
    // Without a .wal the surface is 0.
    const std::string sidecar = R"({"contents": 1, "value": 7})";
    // The .wal and its sidecar are merged within one game directory even when one is loose and the
    // other in a pak. The numbers -1, 0x7FFFFFFF and -5 check that full signed 32-bit values
    // survive the reading. The names t.wal.png and tt.wal check that a texture's file is matched
    // by its exact name and not by a part of it.
    const struct {
        const char* what;
        std::vector<PakFile> loose;
        std::vector<PakFile> in_pak;
        TextureDefaults expected;
    } cases[] = {
        {"the sidecar's keys over the .wal's, the rest from the .wal",
         {{"t.wal_json", sidecar}, {"t.wal", wal_bytes(16, 32, 64)}},
         {},
         found(1, 16, 7)},
        {"a sidecar alone: the keys it leaves out are 0",
         {{"t.wal_json", sidecar}},
         {},
         found(1, 0, 7)},
        {"an empty sidecar over a .wal keeps all of the .wal",
         {{"t.wal_json", "{}"}, {"t.wal", wal_bytes(16, 32, 64)}},
         {},
         found(32, 16, 64)},
        {"a loose sidecar over a .wal in a pak",
         {{"t.wal_json", sidecar}},
         {{"textures/t.wal", wal_bytes(16, 32, 64)}},
         found(1, 16, 7)},
        {"a sidecar in a pak over a loose .wal",
         {{"t.wal", wal_bytes(16, 32, 64)}},
         {{"textures/t.wal_json", sidecar}},
         found(1, 16, 7)},
        {"a .wal alone",
         {{"t.wal", wal_bytes(-1, 0x7FFFFFFF, -5)}},
         {},
         found(0x7FFFFFFF, -1, -5)},
        {"a .wal over an image",
         {{"t.wal", wal_bytes(4, 8, 2)}, {"t.png", "png"}},
         {},
         found(8, 4, 2)},
        {"a .png alone", {{"t.png", "png"}}, {}, no_stored_defaults},
        {"a .tga alone", {{"t.tga", "tga"}}, {}, no_stored_defaults},
        {"a .jpg alone, in a pak", {}, {{"textures/t.jpg", "jpg"}}, no_stored_defaults},
        {"a .pcx alone", {{"t.pcx", "pcx"}}, {}, no_stored_defaults},
        {"other files only",
         {{"t.txt", "txt"}, {"t.wal.png", "png"}, {"tt.wal", wal_bytes(1, 1, 1)}},
         {},
         missing},
        {"nothing", {}, {}, missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const PakFile& file : c.loose) {
            put(dir.path(), "textures/" + file.name, file.bytes);
        }
        if (!c.in_pak.empty()) {
            put(dir.path(), "pak0.pak", pak_bytes(c.in_pak));
        }
        TextureSources sources({text(dir.path())});
        EXPECT_DEFAULTS(c.expected, sources.defaults("t"));
        // None of these cases has a damaged file, so not even the texture found by its image
        // alone, or the missing one, may draw a warning.
        EXPECT_TRUE(sources.take_warnings().empty());
    }
}

TEST(TextureDefaults, FirstGameDirectoryThatHoldsTheTextureWins)
{
    // The rule tested is that the search ends at the first directory with any file for the
    // texture, of whatever kind. Only the names the mod lacks go on to the base game.
    TempDir mod;
    TempDir base;
    put(base.path(), "pak0.pak",
        pak_bytes({{"textures/e1u1/clip.wal", wal_bytes(128, 0x30000, 0)},
                   {"textures/e1u1/sky1.wal", wal_bytes(4 | 128, 0, 0)},
                   {"textures/e1u1/floor.wal", wal_bytes(0, 1, 0)}}));
    put(base.path(), "textures/e1u1/water.wal", wal_bytes(8, 32, 0));
    // The mod's image alone hides the base game's .wal; its sidecar is
    // merged with a .wal of its own directory only.
    put(mod.path(), "textures/e1u1/sky1.png", "png");
    // Only value is given, so contents and surface must come out 0. If the base game's .wal were
    // merged in, the result would be found(0x30000, 128, 3).
    put(mod.path(), "textures/e1u1/clip.wal_json", R"({"value": 3})");
    // Both directories have a water.wal with surface 8, but contents 8 here and 32 in the base
    // game. The expected found(8, 8, 0) shows which one was read.
    put(mod.path(), "pak0.pak",
        pak_bytes({{"textures/e1u1/water.wal", wal_bytes(8, 8, 0)}}));
    // The order of the list is the order of the search, so the mod has to come before the base
    // game.
    TextureSources sources({text(mod.path()), text(base.path())});
    EXPECT_FALSE(sources.empty());
    EXPECT_DEFAULTS(no_stored_defaults, sources.defaults("e1u1/sky1"));
    EXPECT_DEFAULTS(found(0, 0, 3), sources.defaults("e1u1/clip"));
    EXPECT_DEFAULTS(found(8, 8, 0), sources.defaults("e1u1/water"));
    EXPECT_DEFAULTS(found(1, 0, 0), sources.defaults("e1u1/floor"));
    EXPECT_DEFAULTS(missing, sources.defaults("e1u1/none"));

    // With no game directory a lookup is still allowed and answers missing, so callers need not
    // test empty() first.
    TextureSources none({});
    EXPECT_TRUE(none.empty());
    EXPECT_DEFAULTS(missing, none.defaults("e1u1/floor"));
}

TEST(TextureDefaults, NamesWithBackslashesAndInAnyCase)
{
    TempDir dir;
    // One texture is in a pak and the other, with one more folder, is loose. Both kinds of lookup
    // have to turn backslashes into slashes and cope with capitals.
    put(dir.path(), "pak0.pak",
        pak_bytes({{"textures/e1u1/clip.wal", wal_bytes(128, 0x30000, 0)}}));
    put(dir.path(), "textures/e2u3/deep/glass.wal", wal_bytes(16, 2, 0));
    TextureSources sources({text(dir.path())});
    for (const char* name : {"e1u1/clip", "e1u1\\clip", "E1U1\\Clip", "E1U1/CLIP"}) {
        SCOPED_TRACE(name);
        EXPECT_DEFAULTS(found(0x30000, 128, 0), sources.defaults(name));
    }
    for (const char* name : {"e2u3/deep/glass", "e2u3\\deep\\glass",
                             "e2u3\\deep/glass", "E2U3\\Deep\\Glass"}) {
        SCOPED_TRACE(name);
        EXPECT_DEFAULTS(found(2, 16, 0), sources.defaults(name));
    }
}

TEST(TextureDefaults, SidecarKeysAndNames)
{
    // Three different numbers, none of them 0, so a key that the sidecar leaves out is seen to
    // keep its own field.
    const TextureDefaults before = found(0x40, 0x80, 9);
    // A key replaces its field and does not add to it: "sky" over 0x80 gives 4, not 0x84. Within
    // one array the entries are combined by OR, so 4, 128 and 1 give 133. Flags and contents also
    // take unsigned numbers, which keep their bits: 4294967295 becomes -1. A string of digits
    // works as a name when it is a single bit, such as "512". Unknown keys are ignored, and
    // comments are allowed.
    const struct {
        const char* json;
        TextureDefaults expected;
    } cases[] = {
        {R"({})", before},
        {R"({"contents": 5})", found(5, 0x80, 9)},
        {R"({"flags": 0, "contents": 0, "value": 0})", found(0, 0, 0)},
        {R"({"flags": "NODRAW"})", found(0x40, 0x80, 9)},
        {R"({"flags": "sky"})", found(0x40, 4, 9)},
        {R"({"flags": ["Sky", "nodraw", 1]})", found(0x40, 4 | 128 | 1, 9)},
        {R"({"flags": ["LIGHT", "SLICK", "SKY", "WARP", "TRANS33", "TRANS66",
                        "FLOWING", "NODRAW", "HINT", "ALPHATEST"]})",
         found(0x40, 0x1FF | (1 << 25), 9)},
        {R"({"contents": ["SOLID", "WINDOW", "AUX", "LAVA", "SLIME", "WATER", "MIST"]})",
         found(0x7F, 0x80, 9)},
        {R"({"contents": ["AREAPORTAL", "PLAYERCLIP", "MONSTERCLIP"]})",
         found((1 << 15) | (1 << 16) | (1 << 17), 0x80, 9)},
        {R"({"contents": ["CURRENT_0", "CURRENT_90", "CURRENT_180", "CURRENT_270",
                           "CURRENT_UP", "CURRENT_DOWN"]})",
         found(0x3F << 18, 0x80, 9)},
        {R"({"contents": ["ORIGIN", "MONSTER", "DEADMONSTER", "DETAIL", "TRANSLUCENT",
                           "LADDER"]})",
         found(0x3F << 24, 0x80, 9)},
        {R"({"contents": ["playerclip", "MonsterClip"], "flags": "NODRAW"})",
         found(0x30000, 0x80, 9)},
        {R"({"flags": "512"})", found(0x40, 512, 9)},
        {R"({"contents": ["128", "SOLID", "2147483648"]})",
         found(static_cast<std::int32_t>(0x80000081u), 0x80, 9)},
        {R"({"flags": 4294967295})", found(0x40, -1, 9)},
        {R"({"flags": -1, "contents": [1, 2, 4]})", found(7, -1, 9)},
        {R"({"value": -12})", found(0x40, 0x80, -12)},
        {R"({"value": 2147483647})", found(0x40, 0x80, 2147483647)},
        {R"({"color": [1, 0.5, 0], "animation": "next", "width": 64, "height": 64,
             "value": 2})",
         found(0x40, 0x80, 2)},
        {"// the sidecar of a clip brush\n{\n  /* both clips */ \"contents\": "
         "[\"PLAYERCLIP\", \"MONSTERCLIP\"], // nothing drawn\n  \"flags\": \"NODRAW\"\n}\n",
         found(0x30000, 0x80, 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // apply_sidecar changes the defaults in place, so each case starts from its own copy.
        TextureDefaults defaults = before;
        std::string reason;
        EXPECT_TRUE(facetab::apply_sidecar(c.json, defaults, reason)) << reason;
        EXPECT_DEFAULTS(c.expected, defaults);
    }
}

TEST(TextureDefaults, SidecarsThatAreNotUsed)
{
    // Digits in a string are refused unless they are one bit written plainly: "3" has two bits,
    // "0" has none, "0512" has a leading zero and "4294967296" is past bit 31. Flags and contents
    // have separate names, so SOLID is unknown in flags. A value must fit a signed 32-bit integer,
    // so 2147483648 is refused here though contents would take it. Comments are accepted but a
    // trailing comma is not.
    const struct {
        const char* json;
        const char* reason;  // its start
    } cases[] = {
        {R"({"flags": "NODRAW")", "not valid JSON: "},
        {"", "not valid JSON: "},
        {R"({"flags": 1,})", "not valid JSON: "},
        {"{\"flags\": \"\xFF\"}", "not valid JSON: "},
        {R"([1, 2])", "it holds no JSON object"},
        {R"("NODRAW")", "it holds no JSON object"},
        {R"({"flags": "NODRAWS"})", "unknown name \"NODRAWS\" in flags"},
        {R"({"flags": "SOLID"})", "unknown name \"SOLID\" in flags"},
        {R"({"contents": "SKY"})", "unknown name \"SKY\" in contents"},
        {R"({"contents": ["SOLID", "LAVA ", "WATER"]})",
         "unknown name \"LAVA \" in contents"},
        {R"({"flags": "3"})", "unknown name \"3\" in flags"},
        {R"({"flags": "0"})", "unknown name \"0\" in flags"},
        {R"({"flags": "0512"})", "unknown name \"0512\" in flags"},
        {R"({"flags": "4294967296"})", "unknown name \"4294967296\" in flags"},
        {R"({"flags": ""})", "unknown name \"\" in flags"},
        {R"({"flags": 1.5})", "flags is not an integer of 32 bits, a name or an array"},
        {R"({"flags": 1.0})", "flags is not an integer of 32 bits, a name or an array"},
        {R"({"flags": true})",
         "flags is not an integer of 32 bits, a name or an array"},
        {R"({"flags": null})",
         "flags is not an integer of 32 bits, a name or an array"},
        {R"({"flags": {"SKY": 1}})",
         "flags is not an integer of 32 bits, a name or an array"},
        {R"({"contents": 4294967296})", "contents is not an integer of 32 bits"},
        {R"({"contents": -2147483649})", "contents is not an integer of 32 bits"},
        {R"({"contents": [1, [2]]})", "contents holds an array inside an array"},
        {R"({"value": "1"})", "value is not an integer of 32 bits: \"1\""},
        {R"({"value": 1.5})", "value is not an integer of 32 bits: 1.5"},
        {R"({"value": 2147483648})", "value is not an integer of 32 bits: 2147483648"},
        {R"({"value": -2147483649})", "value is not an integer of 32 bits"},
        {R"({"value": [1]})", "value is not an integer of 32 bits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const TextureDefaults before = found(1, 2, 3);
        TextureDefaults defaults = before;
        std::string reason;
        EXPECT_FALSE(facetab::apply_sidecar(c.json, defaults, reason));
        // Only the start is compared, because what follows "not valid JSON: " is the JSON parser's
        // own text. A reason shorter than the expected start gives a shorter substring and fails
        // too.
        EXPECT_EQ(c.reason, reason.substr(0, std::string(c.reason).size()));
        // A refused sidecar must leave the defaults as they were, so the keys cannot be stored one
        // by one while later ones may still fail.
        EXPECT_DEFAULTS(before, defaults);
    }
}

// A sidecar that is not used draws one warning for its file, however many
// textures and threads reach it; the .wal alone decides, or without one
// the texture is found with defaults 0.
TEST(TextureDefaults, BadSidecarsAreWarnedOnceAndTheWalDecides)
{
    TempDir dir;
    // The flags key is good and the value key is not. The whole sidecar is dropped, so a keeps
    // surface 4 from its .wal instead of 128 from NODRAW.
    put(dir.path(), "textures/a.wal_json", R"({"flags": "NODRAW", "value": 1.5})");
    put(dir.path(), "textures/a.wal", wal_bytes(4, 8, 16));
    put(dir.path(), "textures/b.wal_json", R"({"contents": "GLASS"})");
    put(dir.path(), "textures/b.png", "png");
    put(dir.path(), "pak0.pak", pak_bytes({{"textures/C.wal_json", "{ not json"}}));
    // One byte less than the 100 bytes of a .wal header.
    put(dir.path(), "textures/short.wal", wal_bytes(1, 2, 3).substr(0, 99));
    TextureSources sources({text(dir.path())});
    // Nothing is reported yet: the only pak reads well, and a texture's own files are not read
    // until the texture is asked for.
    EXPECT_TRUE(sources.take_warnings().empty());

    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&sources] {
            // Each thread has its own TextureLookup, and only `sources` is shared between them.
            TextureLookup lookup(sources);
            for (int i = 0; i < 50; ++i) {
                // "a" and "A" are one texture, as are "c" and "C", so the six names make four
                // textures. Eight threads with 50 rounds ask 2400 times, and each bad file may
                // still be reported only once.
                for (const char* name : {"a", "b", "c", "C", "short", "A"}) {
                    lookup.defaults(name);
                }
            }
        });
    }
    // The threads use `sources` by reference, so they must end before it goes out of scope, and
    // before the warnings are counted.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_DEFAULTS(found(8, 4, 16), sources.defaults("a"));
    EXPECT_DEFAULTS(no_stored_defaults, sources.defaults("b"));
    EXPECT_DEFAULTS(no_stored_defaults, sources.defaults("c"));
    EXPECT_DEFAULTS(no_stored_defaults, sources.defaults("short"));

    auto warnings = sources.take_warnings();
    // The order of the warnings depends on which thread came first, so they are sorted by file and
    // then entry before being checked one by one. pak0.pak sorts before the files under textures.
    std::sort(warnings.begin(), warnings.end(),
              [](const TextureWarning& x, const TextureWarning& y) {
                  return std::tie(x.file, x.entry) < std::tie(y.file, y.entry);
              });
    ASSERT_EQ(4u, warnings.size());
    EXPECT_EQ(text(dir / "pak0.pak"), warnings[0].file);
    // The entry is given with the spelling stored in the pak, capital C, whichever spelling was
    // asked for.
    EXPECT_EQ("textures/C.wal_json", warnings[0].entry);
    EXPECT_EQ(TextureWarning::Kind::sidecar, warnings[0].kind);
    EXPECT_EQ("not valid JSON: ", warnings[0].reason.substr(0, 16));
    EXPECT_EQ(text(dir / "textures" / "a.wal_json"), warnings[1].file);
    EXPECT_EQ("", warnings[1].entry);
    EXPECT_EQ(TextureWarning::Kind::sidecar, warnings[1].kind);
    EXPECT_EQ("value is not an integer of 32 bits: 1.5", warnings[1].reason);
    EXPECT_EQ(text(dir / "textures" / "b.wal_json"), warnings[2].file);
    EXPECT_EQ("unknown name \"GLASS\" in contents", warnings[2].reason);
    EXPECT_EQ(text(dir / "textures" / "short.wal"), warnings[3].file);
    EXPECT_EQ(TextureWarning::Kind::wal, warnings[3].kind);
    EXPECT_EQ("too short to hold a texture header (99 bytes)", warnings[3].reason);
    // Taking the warnings also empties the list, so a second call has nothing left.
    EXPECT_TRUE(sources.take_warnings().empty());
}

// A texture name that could lead outside DIR/textures/ is never found, in
// a pak or loose: a ".." folder at any place, with either separator, an
// absolute name, a drive, a NUL. Every one of them is in the pak as written,
// and the loose file it would reach, where there can be one, holds flags.
TEST(TextureDefaults, NamesThatLeaveTheTexturesFolderAreNeverFound)
{
    // The game directory is one level down, so that names climbing out of it still end inside the
    // temporary directory, where files can be laid out for them to hit.
    TempDir esc;
    const fs::path game = esc / "game";
    // Distinct from the wal_bytes(2, 2, 2) of the permitted files: a name that got through would
    // answer found(1, 1, 42), which tells it from an ordinary hit.
    const std::string secret = wal_bytes(1, 1, 42);  // Light, Solid, 42
    put(esc.path(), "secret/x.wal", secret);
    put(esc.path(), "secret/y.wal_json",
        R"({"flags": "LIGHT", "contents": 1, "value": 42})");
    // From game/textures, "../../x" would reach this file, "../x" the one in game, and
    // "../../secret/x" the one in the secret folder.
    put(esc.path(), "x.wal", secret);
    put(game, "x.wal", secret);
    // The name "e1u1/../x" would lead back to this file, inside the textures folder, and is
    // refused as well. The plain name "x" is asked for at the end and has to find it.
    put(game, "textures/x.wal", wal_bytes(2, 2, 2));
    put(game, "textures/e1u1/...wal", secret);  // e1u1/.. and ".wal"
    put(game, "textures/...wal", secret);       // ".." and ".wal"
    put(game, "textures/n", secret);            // n, NUL, and the rest
    // The length has to be given, since a string built from the literal alone would stop at the
    // NUL and hold just "n". Cut short in that way, the path would be textures/n, the file written
    // above.
    const std::string nul("n\0.x", 4);
    const std::vector<std::string> outside = {
        "../x",
        "..\\x",
        "../../secret/x",
        "..\\..\\secret\\y",
        "e1u1/../../x",
        "e1u1\\..\\..\\x",
        "e1u1/..\\x",
        "e1u1/../x",
        "a/../../x",
        "e1u1/..",
        "e1u1\\..",
        "..",
        "/x",
        "\\x",
        "//x",
        "\\\\server\\share\\x",
        "C:x",
        "c:\\secret\\x",
        "Z:/x",
        nul,
    };
    std::vector<PakFile> in_pak;
    // With an entry stored under exactly the name asked for, an ordinary pak lookup would succeed.
    // The name has to be refused before the paks are searched.
    for (const std::string& name : outside) {
        in_pak.push_back({"textures/" + name + ".wal", secret});
    }
    // Dots that make no ".." folder are names like any other.
    const std::vector<std::string> inside = {"a..b", ".../x", "..x/y", "x..", "x/..x"};
    for (const std::string& name : inside) {
        in_pak.push_back({"textures/" + name + ".wal", wal_bytes(2, 2, 2)});
    }
    put(game, "pak0.pak", pak_bytes(in_pak));

    TextureSources sources({text(game)});
    for (const std::string& name : outside) {
        SCOPED_TRACE(name);
        EXPECT_DEFAULTS(missing, sources.defaults(name));
    }
    for (const std::string& name : inside) {
        SCOPED_TRACE(name);
        EXPECT_DEFAULTS(found(2, 2, 2), sources.defaults(name));
    }
    EXPECT_DEFAULTS(found(2, 2, 2), sources.defaults("x"));
    // A refused name is simply missing; it is not reported as a problem with a file.
    EXPECT_TRUE(sources.take_warnings().empty());
    // The game directory's own files are held to the same rule.
    std::vector<GameFileProblem> problems;
    // Asks GameFiles directly, so the rule is seen to hold there too and not only for texture
    // names.
    const GameFiles files(text(game), problems);
    EXPECT_EQ("(none)", read_whole(files, "../x.wal"));
    EXPECT_EQ("(none)", read_whole(files, "textures/../x.wal"));
    EXPECT_EQ("(none)", read_whole(files, "textures/e1u1/.."));
}

// A sidecar is read whole, whatever its size; a warning quotes at most 80
// bytes of what the file holds, cut between two characters with "…".
TEST(TextureDefaults, SidecarsOfAnySizeAndWarningsQuotingAtMost80Bytes)
{
    // 17 MiB of spaces, which JSON allows around a document. A read that stopped anywhere within
    // them would see no object and the sidecar would be refused, so the expected defaults prove
    // that reading went on past them.
    const std::string blanks(std::size_t{17} << 20, ' ');
    TempDir dir;
    put(dir.path(), "textures/big.wal_json", blanks + R"({"flags": "SKY"})" + blanks);
    put(dir.path(), "pak0.pak",
        pak_bytes({{"textures/packed.wal_json", blanks + R"({"value": 7})"}}));
    TextureSources sources({text(dir.path())});
    EXPECT_DEFAULTS(found(0, 4, 0), sources.defaults("big"));
    EXPECT_DEFAULTS(found(0, 0, 7), sources.defaults("packed"));
    EXPECT_TRUE(sources.take_warnings().empty());

    const std::string many(100000, 'A');
    // 79 letters and not 80, because the quotation mark before them is part of the quoted text and
    // takes the first of the 80 bytes.
    const std::string a79(79, 'A');
    const std::string e_acute = "\xC3\xA9";
    // The single byte x puts the two-byte characters at odd offsets, so one of them covers bytes
    // 79 and 80, counted from 0, and straddles the limit.
    std::string accents = "x";
    for (int i = 0; i < 100; ++i) {
        accents += e_acute;
    }
    // Comes to 100003 bytes: 2 for "[1", 50000 times 2 for ",1" and 1 for the bracket. It is
    // written without spaces, as the warning prints it.
    std::string ones = "[1";
    for (int i = 0; i < 50000; ++i) {
        ones += ",1";
    }
    ones += "]";
    std::string first_ones;  // 80 bytes of [1,1,1,...
    // Built from two-byte pieces, so 40 of them make exactly 80 bytes. The counter only picks the
    // opening piece; the size ends the loop.
    for (int i = 0; first_ones.size() < 80; ++i) {
        first_ones += i == 0 ? "[1" : ",1";
    }
    first_ones.resize(80);
    // Three bytes that come on top of the 80, as they are not quoted from the file.
    const std::string ellipsis = "\xE2\x80\xA6";
    // The limit counts the text as printed, so JSON punctuation uses it up: {"x":" takes 6 bytes
    // and leaves 74 letters. A number too large to parse is cut the same way, to 1 and 79 zeros.
    // In the last case the object is quoted whole with b before a, so its keys keep the order they
    // had in the file.
    const struct {
        std::string json;
        std::string reason_end;  // the end of the reason
    } cases[] = {
        {R"({"flags": ")" + many, "last read: '\"" + a79 + ellipsis + "'"},
        {R"({"flags": ")" + many + R"("})",
         "unknown name \"" + std::string(80, 'A') + ellipsis + "\" in flags"},
        // 1 + 39 * 2 bytes: the 80th byte would cut an é in two.
        {R"({"contents": ")" + accents + R"("})",
         "unknown name \"" + accents.substr(0, 79) + ellipsis + "\" in contents"},
        {R"({"value": )" + ones + "}",
         "value is not an integer of 32 bits: " + first_ones + ellipsis},
        {R"({"flags": [1, {"x": ")" + many + R"("}]})",
         "flags is not an integer of 32 bits, a name or an array of them: {\"x\":\"" +
             std::string(74, 'A') + ellipsis},
        {R"({"value": ")" + many + R"("})",
         "value is not an integer of 32 bits: \"" + a79 + ellipsis},
        {R"({"flags": 1)" + std::string(400, '0') + "}",
         "number overflow parsing '1" + std::string(79, '0') + ellipsis + "'"},
        // Short ones whole; a control character shown, not written out.
        {R"({"flags": "\u001b[2J"})", "unknown name \"<U+001B>[2J\" in flags"},
        {R"({"value": {"b": [1, "x"], "a": null}})",
         "value is not an integer of 32 bits: {\"b\":[1,\"x\"],\"a\":null}"},
    };
    for (const auto& c : cases) {
        // Several of these texts are over 100000 bytes long, so only their start goes into the
        // failure message.
        SCOPED_TRACE(c.json.substr(0, 40));
        TextureDefaults defaults = found(1, 2, 3);
        std::string reason;
        EXPECT_FALSE(facetab::apply_sidecar(c.json, defaults, reason));
        EXPECT_DEFAULTS(found(1, 2, 3), defaults);
        // Fatal, as it guards the subtraction below: with a shorter reason the unsigned difference
        // would wrap and substr would throw.
        ASSERT_GE(reason.size(), c.reason_end.size()) << reason;
        EXPECT_EQ(c.reason_end, reason.substr(reason.size() - c.reason_end.size()))
            << reason;
        // The rest is the warning's own words.
        EXPECT_LT(reason.size(), 250u);
    }
}

// One game directory under several names is one source: its paks are read
// once, and its warnings given once.
TEST(TextureSources, OneDirectoryUnderSeveralNamesIsOneSource)
{
    TempDir dir;
    // A pak that cannot be read makes the opening visible: each time the directory is taken as a
    // source of its own, one more warning appears.
    put(dir.path(), "h/pak0.pak", "JUNK");
    put(dir.path(), "h/textures/t.wal", wal_bytes(4, 1, 0));
    // Has two uses: the folder must exist for "other/../h" to lead anywhere, and as a different
    // directory it must stay a source of its own.
    put(dir.path(), "other/pak0.pak", "JUNK");
    const std::string h = text(dir / "h");
    TextureSources sources({h, h + "/", text(dir / "h/."), text(dir / "other/../h"),
                            text(dir / "other")});
    const auto warnings = sources.take_warnings();
    // Five names but two directories, so two warnings, in the order of the list. The one for h is
    // given under the name that came first.
    ASSERT_EQ(2u, warnings.size());
    EXPECT_EQ(text(dir / "h" / "pak0.pak"), warnings[0].file);
    EXPECT_EQ(text(dir / "other" / "pak0.pak"), warnings[1].file);
    EXPECT_DEFAULTS(found(1, 4, 0), sources.defaults("t"));
}

// Each distinct texture is looked up once: once answered, from any thread,
// the answer stands for the rest of the run, even when its files go.
TEST(TextureDefaults, EachTextureIsLookedUpOnceAndSharedByThreads)
{
    TempDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        // Names are asked with a backslash, while the files are written below with a slash. For i
        // = 5 the name is set1\tex5, and its file gives surface 5, contents 10 and value 15, so an
        // answer that belongs to another texture is noticed.
        names.push_back("set" + std::to_string(i % 4) + "\\tex" + std::to_string(i));
        put(dir.path(),
            "textures/set" + std::to_string(i % 4) + "/tex" + std::to_string(i) +
                ".wal",
            wal_bytes(i, 2 * i, 3 * i));
    }
    TextureSources sources({text(dir.path())});
    // The threads only count wrong answers, and the main thread checks the count once they have
    // ended. It is atomic because eight threads may add to it at the same time.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // `t` is copied because the loop goes on changing it while the thread runs. The rest is
        // taken by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            TextureLookup lookup(sources);
            for (int round = 0; round < 20; ++round) {
                for (std::size_t k = 0; k < names.size(); ++k) {
                    // Each thread starts five names after the one before, thread 3 at 15 and
                    // thread 7 at 35, and wraps round to cover all 40. Different textures are thus
                    // looked up for the first time while other threads ask for them.
                    const std::size_t i =
                        (k + static_cast<std::size_t>(t) * 5) % names.size();
                    const auto n = static_cast<std::int32_t>(i);
                    // Each name twice in a row, as a brush's faces ask.
                    for (int again = 0; again < 2; ++again) {
                        if (lookup.defaults(names[i]) != found(2 * n, n, 3 * n)) {
                            ++wrong;
                        }
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(0, wrong.load());

    // From here on the files cannot be read again, so a right answer can only come from what was
    // kept.
    fs::remove_all(dir / "textures");
    // A new lookup has asked nothing yet, so its answers have to come from the shared sources and
    // not from an earlier lookup of its own.
    TextureLookup fresh(sources);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto n = static_cast<std::int32_t>(i);
        EXPECT_DEFAULTS(found(2 * n, n, 3 * n), fresh.defaults(names[i]));
        // The name with '/' is the same texture as the one with '\'.
        std::string slashed = names[i];
        // Index 4 is the separator, since the folder name is "set" and one digit. Had the two
        // spellings been kept apart, this one would be looked up anew and come out missing, as the
        // files are gone.
        slashed[4] = '/';
        EXPECT_DEFAULTS(found(2 * n, n, 3 * n), sources.defaults(slashed));
    }
    // A name that was not asked for before and has no file, so keeping earlier answers does not
    // make unknown textures appear found.
    EXPECT_DEFAULTS(missing, fresh.defaults("set0/tex99"));
}

}  // namespace

// Files by their UTF-8 names: what kind of file a name names and its size,
// and on Windows the form in which a path goes to the wide file calls.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/files/file_access.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using facetab::FileType;
using facetab::testing::TempDir;

TEST(FileAccess, TypesAndSizesByUtf8Names)
{
    TempDir dir;
    // Both names hold bytes above 0x7F, so a call that took them in a narrow code page instead of
    // UTF-8 would miss the file.
    const std::string folder =
        (dir / "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0").u8string();
    const std::string map = folder + "/\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.map";
    fs::create_directory(fs::u8path(folder));
    facetab::testing::write_file(fs::u8path(map), "12345");

    EXPECT_EQ(FileType::directory, facetab::file_type(folder));
    EXPECT_EQ(FileType::regular, facetab::file_type(map));
    // A missing path is a file type of its own, not an error, while file_size below returns false
    // both for it and for a directory.
    EXPECT_EQ(FileType::none, facetab::file_type(folder + "/missing.map"));
    std::uintmax_t size = 0;
    EXPECT_TRUE(facetab::file_size(map, size));
    EXPECT_EQ(5u, size);
    EXPECT_FALSE(facetab::file_size(folder, size));
    EXPECT_FALSE(facetab::file_size(folder + "/missing.map", size));

    std::FILE* file = facetab::open_file(map, "rb");
    ASSERT_NE(nullptr, file);
    // Eight zeroed bytes for a file of five: fread stops at the end of the file and returns 5, and
    // the zeros left over end the string compared below.
    char bytes[8] = {};
    EXPECT_EQ(5u, std::fread(bytes, 1, sizeof bytes, file));
    EXPECT_EQ("12345", std::string(bytes));
    std::fclose(file);
    // Cleared first, so that the ENOENT checked below can't be left over from an earlier call.
    errno = 0;
    EXPECT_EQ(nullptr, facetab::open_file(folder + "/missing.map", "rb"));
    EXPECT_EQ(ENOENT, errno);
}

#ifdef _WIN32
TEST(FileAccess, OnlyPathsPastTheLimitAreMadeAbsoluteAndPrefixed)
{
    // 150 + 1 + 150 + 6 = 307 characters, past the usual 260 of Windows even before it is made
    // absolute, while each single name stays under the file system's limit of 255.
    const std::string deep =
        std::string(150, 'a') + "/" + std::string(150, 'b') + "/c.map";
    const std::wstring full =
        fs::absolute(fs::u8path(deep)).make_preferred().wstring();
    const std::wstring unc_tail =
        std::wstring(150, L'd') + L"\\" + std::wstring(150, L'e');
    const struct {
        const char* what;
        std::string path;
        std::wstring expected;
    } cases[] = {
        {"short relative, as given", "maps/a.map", L"maps/a.map"},
        {"short absolute, as given", "C:\\maps\\a.map", L"C:\\maps\\a.map"},
        {"a pattern, as given", "maps\\*.map", L"maps\\*.map"},
        {"empty", "", L""},
        {"long relative, absolute and prefixed", deep, L"\\\\?\\" + full},
        {"long network path", "\\\\server\\share\\" + fs::path(unc_tail).u8string(),
         L"\\\\?\\UNC\\server\\share\\" + unc_tail},
        {"prefixed already", "\\\\?\\C:\\" + deep,
         L"\\\\?\\C:\\" + fs::u8path(deep).wstring()},
        {"a device", "\\\\.\\NUL", L"\\\\.\\NUL"},
        {"a name outside any code page",
         "\xF0\x9F\x98\x80.map",
         {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00), L'.', L'm',
          L'a', L'p'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, facetab::system_path(c.path));
    }
}
#endif

}  // namespace

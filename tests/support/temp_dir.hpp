// Test helpers: a scratch directory removed at the end of the test, and
// whole-file reads and writes in binary mode.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace facetab::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    std::filesystem::path operator/(std::string_view name) const
    {
        return path_ / std::filesystem::u8path(name);
    }

private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, std::string_view bytes);
std::string read_file(const std::filesystem::path& path);

// `path` as UTF-8 with the platform's own separators ('\\' on Windows), as
// a user there names files.
std::string native_text(const std::filesystem::path& path);

// Sorted names of the entries in `dir`, for checking that nothing else was
// created or removed.
std::string list_dir(const std::filesystem::path& dir);

}  // namespace facetab::testing

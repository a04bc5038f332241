/*
 * Gives tests a uniquely named scratch directory and helpers to write, read and list files in it.
 * The constructor picks and creates the directory, and the destructor removes it with everything
 * inside. File contents pass through in binary mode, so bytes compare equal on every platform.
 */
#include "temp_dir.hpp"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace facetab::testing {

TempDir::TempDir()
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("facetab-test-" + std::to_string(random()));
        // Returns false when the name is already taken, which leads to another random name; other
        // failures throw.
        if (std::filesystem::create_directory(candidate)) {
            path_ = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.u8string());
    }
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.u8string());
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string native_text(const std::filesystem::path& path)
{
    std::filesystem::path preferred = path;
    preferred.make_preferred();
    return preferred.u8string();
}

std::string list_dir(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().u8string());
    }
    // directory_iterator gives entries in no specified order, so sorting makes the listing
    // comparable.
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const auto& name : names) {
        listing += name;
        listing += '\n';
    }
    return listing;
}

}  // namespace facetab::testing

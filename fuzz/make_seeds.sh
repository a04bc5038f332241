#!/usr/bin/env bash
# Rebuilds the seed corpora in fuzz/seeds/ from the fixture and example
# maps: each map whole for the map harness, and each distinct face line
# (behind a 4-byte brush number, and once more behind a classname) for the
# face harness; tiny pictures of every kind for the picture harness.
# Inputs that once broke a harness live in fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/seeds
rm -rf "$out/face_line" "$out/map_text"
mkdir -p "$out/face_line" "$out/map_text"
n=0
for map in tests/fixtures/*.map examples/*.map; do
    name=$(basename "$map" .map)
    cp "$map" "$out/map_text/$name"
    tr -d '\r' <"$map" | sed -n 's/^[[:space:]]*\((.*\)$/\1/p' | sort -u | while IFS= read -r line; do
        n=$((n + 1))
        { printf '\003\000\000\000'; printf '%s' "$line"; } >"$out/face_line/$name-$n"
        { printf '\377\377\377\377'; printf 'func_door\000%s' "$line"; } >"$out/face_line/$name-$n-classname"
    done
done

# The picture harness: behind the byte that chooses the reader (0: .wal as
# grey, 1: .wal through a palette, 2: PNG, TGA or JPEG, 3: PCX palette),
# tiny pictures made here, the images by stb_image_write (libstb-dev).
rm -rf "$out/picture"
mkdir -p "$out/picture"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/facetab-seeds.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/make.cpp" <<'PROGRAM'
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

static void put(const char* dir, const char* name, char reader, const std::string& bytes)
{
    const std::string path = std::string(dir) + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputc(reader, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

static void append(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
}

static std::string word(std::uint32_t v)
{
    return {char(v & 255), char(v >> 8 & 255), char(v >> 16 & 255), char(v >> 24)};
}

static std::string wal(std::uint32_t w, std::uint32_t h)
{
    std::string bytes(100, '\0');
    bytes.replace(32, 4, word(w));
    bytes.replace(36, 4, word(h));
    bytes.replace(40, 4, word(100));
    for (std::uint32_t i = 0; i < w * h; ++i) {
        bytes += char(i * 13 % 256);
    }
    return bytes;
}

int main(int, char** argv)
{
    const char* dir = argv[1];
    put(dir, "wal-grey", 0, wal(4, 4));
    put(dir, "wal-palette", 1, wal(8, 2));
    put(dir, "wal-reduced", 1, wal(200, 3));
    std::vector<unsigned char> rgba;
    for (int i = 0; i < 16 * 16; ++i) {
        rgba.insert(rgba.end(), {(unsigned char)(i * 3), (unsigned char)(i * 5),
                                 (unsigned char)(i * 7), (unsigned char)(255 - i)});
    }
    std::string png, grey, tga, jpg;
    stbi_write_png_to_func(append, &png, 8, 8, 4, rgba.data(), 64);
    stbi_write_png_to_func(append, &grey, 16, 4, 1, rgba.data(), 16);
    stbi_write_tga_to_func(append, &tga, 8, 8, 4, rgba.data());
    stbi_write_jpg_to_func(append, &jpg, 16, 16, 3, rgba.data(), 75);
    put(dir, "png", 2, png);
    put(dir, "png-grey", 2, grey);
    put(dir, "tga", 2, tga);
    put(dir, "jpg", 2, jpg);
    std::string pcx(128, '\0');
    pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[65] = 1;
    pcx += std::string("\0\x0C", 2);
    for (int i = 0; i < 768; ++i) {
        pcx += char(i % 256);
    }
    put(dir, "pcx", 3, pcx);
    return 0;
}
PROGRAM
c++ -std=c++17 -O1 -w -isystem /usr/include/stb -o "$tmp/make" "$tmp/make.cpp"
"$tmp/make" "$out/picture"

// Seeded random map text for tests that compare two ways of reading the
// same input: numbers and face lines near and beyond the plain layout,
// and whole maps that mix faces with every other kind of line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace facetab::testing {

// Deterministic generator, so a failure always reproduces.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    char pick(std::string_view chars) { return chars[below(chars.size())]; }

private:
    std::uint64_t state_;
};

// A number-like token: mostly plain decimals of every length, with signs,
// points, exponents, hex prefixes, words and stray characters mixed in.
std::string random_number(Random& random);
// What may follow a number on a line: nothing, one separator, or the long
// rest of a face line.
std::string random_suffix(Random& random);
// White space that may come before a line's text.
std::string random_prefix(Random& random);
// A face line in the layout editors write, with now and then a number,
// a separator, an ending or a NUL byte that takes it out of that layout.
std::string random_face_line(Random& random);
// A face line without the three integers or in the Valve 220 form, with
// now and then one or two integers, an ending or a NUL byte, that take it
// out of either.
std::string random_other_form_face_line(Random& random);
// The three trailing integers of a face line, each after a blank.
std::string random_integers(Random& random);
// What may follow a face's last field: a comment in one of the forms the
// compilers read, or now and then text that only looks like one.
std::string random_comment(Random& random);
// A face line of a brush primitive: the points, the texture matrix (now
// and then short of a number) and the texture, with or without the three
// integers, a comment or other endings.
std::string random_primitive_face_line(Random& random);
// `lines` lines of map: faces in every form (some indented, some with
// long textures or a classname in them), brush markers of all three
// forms, braces, brushDef, patchDef2 and patchDef3 lines (mostly followed by
// their block's brace) and brush primitive faces, classname lines, blank
// lines; about one in ten ends with CR LF, and about one in twenty holds a
// NUL byte.
std::string random_map(std::uint64_t seed, std::size_t lines);

}  // namespace facetab::testing

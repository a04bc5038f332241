#include "random_map.hpp"

namespace facetab::testing {

std::string random_number(Random& random)
{
    std::string token;
    switch (random.below(8)) {
    case 0:
        token += random.pick("+-");
        break;
    case 1:
        token += random.pick("+-.0xeEin");
        break;
    default:
        break;
    }
    const std::size_t digits = random.below(12);
    for (std::size_t i = 0; i < digits; ++i) {
        token += random.below(4) == 0 ? '0' : random.pick("0123456789");
    }
    if (random.below(3) == 0) {
        token += '.';
        const std::size_t fraction = random.below(12);
        for (std::size_t i = 0; i < fraction; ++i) {
            token += random.pick("0123456789");
        }
    }
    if (random.below(10) == 0) {
        token += random.pick("eExXpP.+-()ni");
        if (random.below(2) == 0) {
            token += random.pick("0123456789+-");
        }
    }
    return token;
}

std::string random_suffix(Random& random)
{
    static const char* const suffixes[] = {"",
                                           " ",
                                           ")",
                                           "\t",
                                           "e",
                                           "x",
                                           "5",
                                           ".",
                                           "\n",
                                           " 0 0 0 1 1 0 0 0",
                                           " ) ( 64 0 0 ) tex 0 0 0 1 1 0 0 0",
                                           "e5 0 0 0 1 1 0 0 0",
                                           "x1p3 0 0 0 1 1 0 0 0"};
    return suffixes[random.below(sizeof suffixes / sizeof suffixes[0])];
}

std::string random_prefix(Random& random)
{
    static const char* const prefixes[] = {"", "", " ", "  ", "\t", " \v\f\r"};
    return prefixes[random.below(sizeof prefixes / sizeof prefixes[0])];
}

// One draw per statement in the line makers: the order in which the
// operands of + are evaluated differs between compilers, and the lines
// must not.

// Now and then a NUL byte somewhere in the line, the line's end included,
// drawn from a generator of its own: the lines and maps made from a seed
// stay what they were before they held NUL bytes, but for those.
// A NUL goes no earlier than `first_at`.
void maybe_add_nul(Random& nuls, std::string& line, std::size_t one_in,
                   std::size_t first_at = 0)
{
    if (nuls.below(one_in) == 0 && first_at <= line.size()) {
        const std::size_t at = first_at + nuls.below(line.size() - first_at + 1);
        line.insert(at, 1, '\0');
    }
}

// For a line maker, whose generator is the caller's: one seeded by the
// line.
void maybe_add_nul(std::string& line, std::size_t one_in)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : line) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
    Random nuls(hash);
    maybe_add_nul(nuls, line, one_in);
}

// "( x y z )" three times, with the separators and numbers of the maker.
template <typename Separator, typename Number>
void append_points(std::string& line, const Separator& separator, const Number& number)
{
    for (int point = 0; point < 3; ++point) {
        line += "(";
        line += separator();
        for (int axis = 0; axis < 3; ++axis) {
            line += axis == 0 ? "" : " ";
            line += number();
        }
        line += separator();
        line += ")";
        line += separator();
    }
}

std::string random_face_line(Random& random)
{
    const char* const separators[] = {" ", " ", " ", " ", " ", "", "  ", "\t"};
    const auto separator = [&]() {
        return std::string(
            separators[random.below(sizeof separators / sizeof separators[0])]);
    };
    // Usually a plain number, sometimes anything number-like.
    const auto number = [&]() {
        if (random.below(6) != 0) {
            std::string text = random.below(3) == 0 ? "-" : "";
            text += std::to_string(random.below(5000));
            if (random.below(4) == 0) {
                text += '.';
                text += std::to_string(random.below(100000));
            }
            return text;
        }
        return random_number(random);
    };
    std::string line;
    append_points(line, separator, number);
    line += random.below(20) == 0 ? std::string("a,\"b\"")
                                  : std::string("e1u1/floor1_3");
    for (int field = 0; field < 5; ++field) {
        line += separator();
        line += number();
    }
    for (int field = 0; field < 3; ++field) {
        line += separator();
        line += random.below(8) == 0 ? number()
                                     : std::to_string(random.below(1u << 30));
    }
    if (random.below(4) == 0) {
        line += random_suffix(random);
    }
    maybe_add_nul(line, 40);
    return line;
}

std::string random_integers(Random& random)
{
    std::string text;
    for (int field = 0; field < 3; ++field) {
        text += " ";
        text += std::to_string(random.below(1u << 12));
    }
    return text;
}

// A comment after a face's last field, now and then one that does not
// count as one: no white space before it, or a single '/'.
std::string random_comment(Random& random)
{
    const char* const comments[] = {" // TX1", "\t;TX1", " #x 1 2 3", "//x",
                                    " / x",    " ;",     " //",       "#"};
    return comments[random.below(sizeof comments / sizeof comments[0])];
}

namespace {

// What stands between a face line's fields: mostly one blank, now and then
// none, two or a tab.
std::string random_separator(Random& random)
{
    const char* const separators[] = {" ", " ", " ", "", "  ", "\t"};
    return separators[random.below(sizeof separators / sizeof separators[0])];
}

}  // namespace

std::string random_other_form_face_line(Random& random)
{
    const auto separator = [&]() { return random_separator(random); };
    const auto number = [&]() {
        if (random.below(5) != 0) {
            std::string text = random.below(3) == 0 ? "-" : "";
            text += std::to_string(random.below(300));
            if (random.below(3) == 0) {
                text += ".5";
            }
            return text;
        }
        return random_number(random);
    };
    std::string line;
    append_points(line, separator, number);
    line += "base/wall";
    const bool valve = random.below(2) == 0;
    if (valve) {
        for (int axis = 0; axis < 2; ++axis) {
            line += " [";
            line += separator();
            for (int i = 0; i < 4; ++i) {
                line += i == 0 ? "" : " ";
                line += number();
            }
            line += separator();
            line += "]";
        }
    }
    for (int field = 0; field < (valve ? 3 : 5); ++field) {
        line += separator();
        line += number();
    }
    switch (random.below(6)) {
    case 0:
        line += random_integers(random);
        break;
    case 1:
        line += random_suffix(random);
        break;
    case 2:
        line += random.below(2) == 0 ? " 1" : " 1 2";
        break;
    case 3:
        line += random_comment(random);
        break;
    default:
        line += random.below(2) == 0 ? " \t" : "";
        break;
    }
    maybe_add_nul(line, 40);
    return line;
}

std::string random_primitive_face_line(Random& random)
{
    const auto separator = [&]() { return random_separator(random); };
    const auto number = [&]() {
        if (random.below(6) != 0) {
            std::string text = random.below(3) == 0 ? "-" : "";
            text += random.below(2) == 0 ? "0.0078125"
                                         : std::to_string(random.below(300));
            return text;
        }
        return random_number(random);
    };
    std::string line;
    append_points(line, separator, number);
    line += "(" + separator();
    for (int axis = 0; axis < 2; ++axis) {
        line += "(";
        // Now and then a number too few.
        const int numbers = random.below(12) == 0 ? 2 : 3;
        for (int i = 0; i < numbers; ++i) {
            line += separator() + number();
        }
        line += separator() + ")" + separator();
    }
    line += ")" + separator();
    line += random.below(10) == 0 ? std::string("a,\"b\"") : std::string("base/curve");
    switch (random.below(4)) {
    case 0:
        line += random_integers(random);
        break;
    case 1:
        line += random_comment(random);
        break;
    case 2:
        line += random.below(2) == 0 ? " 1" : random_suffix(random);
        break;
    default:
        break;
    }
    maybe_add_nul(line, 40);
    return line;
}

std::string random_map(std::uint64_t seed, std::size_t lines)
{
    Random random(seed);
    Random nuls(~seed);
    std::string map;
    // Braces lean towards depth 2, where the faces of brushes are, so that
    // the map spends most of its lines there and now and then above.
    std::size_t depth = 0;
    for (std::size_t i = 0; i < lines; ++i) {
        std::string line;
        switch (random.below(23)) {
        case 0:
            line = "// brush " + std::to_string(random.below(40));
            break;
        case 1: {
            const std::size_t opening = depth < 2 ? 3 : depth > 2 ? 0 : 2;
            line = random.below(4) < opening ? "{" : "}";
            depth = line == "{" ? depth + 1 : depth - (depth != 0 ? 1 : 0);
            break;
        }
        case 2:
            line = random.below(2) == 0 ? "\"classname\" \"func_door\""
                                        : " \"classname\" \"light,\"\"x\"";
            break;
        case 3:
            line = random.below(2) == 0 ? "{ //brush 7" : "; Brush 9";
            depth += line[0] == '{' ? 1u : 0u;
            break;
        case 4:
            line = random_prefix(random);
            line += random_face_line(random);
            line += random.below(3) == 0 ? " \"classname\" \"x\"" : "";
            break;
        case 5:
            line = std::string(random.below(4), ' ');
            break;
        case 6:
            line = "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) " +
                   std::string(random.below(300), 'w') + " 1 2 3 0.5 0.25 8 16 1";
            break;
        case 7:
            line =
                "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1 0 0 0 \"classname\" \"x\"";
            break;
        case 8:
        case 9:
            line = random_prefix(random);
            line += random_other_form_face_line(random);
            break;
        case 10: {
            const char* const blocks[] = {"brushDef", "brushDef", "patchDef2",
                                          "patchDef3", " brushDef\t"};
            line = blocks[random.below(5)];
            // Mostly, in a brush, with the block itself after it: a few
            // lines of faces or of a patch's mesh.
            if (depth == 2 && random.below(4) != 0) {
                line += "\n{";
                for (std::size_t n = random.below(4); n != 0; --n) {
                    line += "\n";
                    line += random.below(3) == 0 ? "( 3 3 0 0 0 0 0 )"
                                                 : random_primitive_face_line(random);
                }
                line += "\n}";
            }
            break;
        }
        case 11:
        case 12:
            line = random_prefix(random);
            line += random_primitive_face_line(random);
            break;
        default:
            line = random_face_line(random);
            break;
        }
        // Braces stay braces, so that the depth stays as it was counted.
        const bool brace = !line.empty() && (line[0] == '{' || line[0] == '}');
        maybe_add_nul(nuls, line, 30, brace ? 1 : 0);
        map += line + (random.below(10) == 0 ? "\r\n" : "\n");
    }
    return map;
}

}  // namespace facetab::testing

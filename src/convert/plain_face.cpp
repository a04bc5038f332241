// The fast reading of a face line in the layout editors write: every field
// a separate run of non-space characters ("( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 )
// base/floor 0 0 0 1 1 0 0 0") and every number a plain decimal.
//
// Reading field after field makes each field wait for the previous one to
// find where it starts. Here the white space of the whole line is found
// first, as bit masks, and the field boundaries come out of the masks, so
// the fields are checked and converted independently of one another. Any
// line that does not fit this layout exactly is left to the field-by-field
// reader, which is the definition of what a face line is.
#include <cstdint>
#include <cstring>

#include "face_line.hpp"
#include "fast_numbers.hpp"
#include "scan_rules.hpp"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define FACETAB_SSE2 1
#else
#define FACETAB_SSE2 0
#endif

namespace facetab {

namespace {

// Lines longer than this go to the field-by-field reader.
constexpr std::size_t max_plain_line = 256;
constexpr std::size_t mask_words = max_plain_line / 64;
// Fields of a face line: 3 x ("(", x, y, z, ")"), texture, 5 floats, 3 ints.
constexpr int face_fields = 24;

struct Fields {
    std::uint16_t start[face_fields];
    std::uint16_t end[face_fields];
};

// One bit per character of `text` (padded with blanks to a multiple of 16),
// set for white space. Returns whether the text holds neither ',' nor '"':
// the same pass over the bytes answers whether the texture needs quoting
// and whether the line can hold a quoted key.
bool find_spaces(const char* text, std::size_t size,
                 std::uint64_t (&spaces)[mask_words]) noexcept
{
    // Everything past the loaded chunks counts as white space.
    for (auto& w : spaces) {
        w = ~std::uint64_t{0};
    }
    const std::size_t chunks = (size + 15) / 16;
#if FACETAB_SSE2
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i span = _mm_set1_epi8('\r' - '\t');
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    __m128i special = _mm_setzero_si128();
    for (std::size_t i = 0; i < chunks; ++i) {
        const __m128i v =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * i));
        special = _mm_or_si128(
            special, _mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, quote)));
        // '\t' to '\r' as an unsigned range test, plus ' '.
        const __m128i shifted = _mm_sub_epi8(v, tab);
        const __m128i in_range =
            _mm_cmpeq_epi8(_mm_min_epu8(shifted, span), shifted);
        const __m128i space = _mm_or_si128(in_range, _mm_cmpeq_epi8(v, blank));
        const auto bits = static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(space)));
        const unsigned shift = 16 * static_cast<unsigned>(i % 4);
        spaces[i / 4] &= ~(std::uint64_t{0xffff} << shift);
        spaces[i / 4] |= bits << shift;
    }
    return _mm_movemask_epi8(special) == 0;
#else
    bool plain = true;
    for (std::size_t i = 0; i < chunks * 16; ++i) {
        if (!is_space(text[i])) {
            spaces[i / 64] &= ~(std::uint64_t{1} << (i % 64));
        }
        plain &= text[i] != ',' && text[i] != '"';
    }
    return plain;
#endif
}

// The fields of the line: the first `face_fields` runs of non-space
// characters, as [start, end) offsets. False when the line has fewer.
bool split_fields(const std::uint64_t (&spaces)[mask_words], std::size_t size,
                  Fields& fields) noexcept
{
    const std::size_t words = (size + 63) / 64;
    int starts = 0;
    int ends = 0;
    for (std::size_t w = 0; w < words; ++w) {
        const std::uint64_t text = ~spaces[w];
        const std::uint64_t before = w == 0 ? 0 : ~spaces[w - 1] >> 63;
        const std::uint64_t after =
            w + 1 < mask_words ? (~spaces[w + 1] & 1u) << 63 : 0;
        std::uint64_t first = text & ~((text << 1) | before);
        std::uint64_t last = text & ~((text >> 1) | after);
        const auto base = static_cast<std::uint16_t>(64 * w);
        while (first != 0 && starts < face_fields) {
            fields.start[starts++] =
                static_cast<std::uint16_t>(base + word::lowest_bit(first));
            first &= first - 1;
        }
        while (last != 0 && ends < face_fields) {
            fields.end[ends++] =
                static_cast<std::uint16_t>(base + word::lowest_bit(last) + 1);
            last &= last - 1;
        }
    }
    return ends == face_fields;
}

constexpr std::uint64_t powers_of_ten[] = {1,      10,      100,      1000,
                                           10000,  100000,  1000000,  10000000,
                                           100000000};

// A whole field that is a plain decimal of at most eight characters,
// checked eight at a time. `mantissa` and `fraction_digits` describe its
// digits when `want_value` is set.
template <bool want_value>
bool read_short_plain(const char* p, unsigned length, bool& negative,
                      std::uint64_t& mantissa, unsigned& fraction_digits) noexcept
{
    const std::uint64_t w = word::load(p);
    const unsigned sign = (p[0] == '-' || p[0] == '+') ? 1u : 0u;
    negative = p[0] == '-';
    // High bits of the bytes from after the sign to the end of the field.
    const std::uint64_t in_field =
        (length == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1) &
        ~((std::uint64_t{1} << (8 * sign)) - 1) & word::high_bits;
    const std::uint64_t others = word::non_digits(w) & in_field;
    if (others == 0) {
        const unsigned digits = length - sign;
        if (digits == 0) {
            return false;
        }
        if (want_value) {
            mantissa = word::digits_value(w >> (8 * sign), digits);
            fraction_digits = 0;
        }
        return true;
    }
    const unsigned point = word::first_marked(others);
    if (p[point] != '.' || (others & (others - 1)) != 0) {
        return false;
    }
    const unsigned whole = point - sign;
    const unsigned fraction = length - point - 1;
    if (whole + fraction == 0) {
        return false;
    }
    if (want_value) {
        std::uint64_t value = whole == 0 ? 0 : word::digits_value(w >> (8 * sign), whole);
        if (fraction != 0) {
            value = value * powers_of_ten[fraction] +
                    word::digits_value(w >> (8 * (point + 1)), fraction);
        }
        mantissa = value;
        fraction_digits = fraction;
    }
    return true;
}

// A coordinate field: any number scan_float reads as the whole field.
bool check_coordinate(const char* p, unsigned length) noexcept
{
    bool negative = false;
    std::uint64_t mantissa = 0;
    unsigned fraction_digits = 0;
    if (length <= 8 &&
        read_short_plain<false>(p, length, negative, mantissa, fraction_digits)) {
        return true;
    }
    Cursor cur(std::string_view(p, length));
    float ignored = 0;
    return scan_float(cur, ignored) && cur.at_end();
}

// A float field, converted as scan_float converts it.
bool read_float(const char* p, unsigned length, float& value) noexcept
{
    constexpr float float_powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f,
                                      1e5f, 1e6f, 1e7f, 1e8f};
    bool negative = false;
    std::uint64_t mantissa = 0;
    unsigned fraction_digits = 0;
    // Mantissa and power of ten both exact floats: one division rounds
    // the quotient once, as strtof does.
    if (length <= 8 &&
        read_short_plain<true>(p, length, negative, mantissa, fraction_digits) &&
        mantissa <= (std::uint64_t{1} << 24)) {
        float magnitude = static_cast<float>(mantissa);
        if (fraction_digits != 0 && mantissa != 0) {
            magnitude /= float_powers[fraction_digits];
        }
        value = negative ? -magnitude : magnitude;
        return true;
    }
    Cursor cur(std::string_view(p, length));
    return scan_float(cur, value) && cur.at_end();
}

// An integer field, saturating as scan_int does.
bool read_int(const char* p, unsigned length, std::int32_t& value) noexcept
{
    bool negative = false;
    std::uint64_t mantissa = 0;
    unsigned fraction_digits = 0;
    if (length <= 8 && p[0] != '.' &&
        read_short_plain<true>(p, length, negative, mantissa, fraction_digits) &&
        fraction_digits == 0 && p[length - 1] != '.') {
        const auto magnitude = static_cast<std::int32_t>(mantissa);
        value = negative ? -magnitude : magnitude;
        return true;
    }
    Cursor cur(std::string_view(p, length));
    return scan_int(cur, value) && cur.at_end();
}

}  // namespace

bool parse_plain_face_line(std::string_view line, FaceFields& face) noexcept
{
    const std::size_t size = line.size();
    if (size > max_plain_line) {
        return false;
    }
    // A copy followed by blanks: every 16-byte and 8-byte load below stays
    // inside it, and the blanks end the last field.
    char text[max_plain_line + 16];
    if (size != 0) {
        std::memcpy(text, line.data(), size);
    }
    std::memset(text + size, ' ', 16);

    std::uint64_t spaces[mask_words];
    const bool quote_free = find_spaces(text, size, spaces);
    Fields fields;
    if (!split_fields(spaces, size, fields)) {
        return false;
    }
    const auto field = [&](int i) { return text + fields.start[i]; };
    const auto length = [&](int i) {
        return static_cast<unsigned>(fields.end[i] - fields.start[i]);
    };
    const auto is_char = [&](int i, char c) {
        return length(i) == 1 && *field(i) == c;
    };

    bool ok = true;
    for (int point = 0; point < 3; ++point) {
        const int first = 5 * point;
        ok &= is_char(first, '(') && is_char(first + 4, ')');
        for (int axis = 1; axis <= 3; ++axis) {
            ok &= check_coordinate(field(first + axis), length(first + axis));
        }
    }
    FaceFields parsed;
    parsed.quote_free = quote_free;
    parsed.texture = line.substr(fields.start[15], length(15));
    ok &= read_float(field(16), length(16), parsed.h_shift);
    ok &= read_float(field(17), length(17), parsed.v_shift);
    ok &= read_float(field(18), length(18), parsed.rotate);
    ok &= read_float(field(19), length(19), parsed.h_stretch);
    ok &= read_float(field(20), length(20), parsed.v_stretch);
    ok &= read_int(field(21), length(21), parsed.content);
    ok &= read_int(field(22), length(22), parsed.surface);
    ok &= read_int(field(23), length(23), parsed.value);
    if (ok) {
        face = parsed;
    }
    return ok;
}

}  // namespace facetab

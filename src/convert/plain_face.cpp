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

// The number readers are small and called 17 times per line with field
// offsets the caller has just computed; inlined, their work overlaps.
#if defined(_MSC_VER) && !defined(__clang__)
#define FACETAB_INLINE __forceinline
#elif defined(__GNUC__) || defined(__clang__)
#define FACETAB_INLINE inline __attribute__((always_inline))
#else
#define FACETAB_INLINE inline
#endif

namespace facetab {

namespace {

// Lines longer than this go to the field-by-field reader.
constexpr std::size_t max_plain_line = 256;
constexpr std::size_t mask_words = max_plain_line / 64;
// Fields of a face line: 3 x ("(", x, y, z, ")"), texture, 5 floats, 3 ints.
constexpr int face_fields = 24;

// Offsets of the first and the last character of every field, in line
// order. Offsets fit a byte (lines are at most 256 characters); the
// arrays have room for every field a line can hold plus one 8-byte store.
struct Fields {
    std::uint8_t first[max_plain_line + 8];
    std::uint8_t last[max_plain_line + 8];
};

// For each byte value, the offsets of its set bits (lowest first) packed
// into the low bytes of a word, and how many there are.
struct BitOffsets {
    std::uint64_t offsets[256] = {};
    std::uint8_t counts[256] = {};
    constexpr BitOffsets() noexcept
    {
        for (unsigned value = 0; value < 256; ++value) {
            unsigned count = 0;
            std::uint64_t packed = 0;
            for (unsigned bit = 0; bit < 8; ++bit) {
                if ((value >> bit) & 1u) {
                    packed |= std::uint64_t{bit} << (8 * count);
                    ++count;
                }
            }
            offsets[value] = packed;
            counts[value] = static_cast<std::uint8_t>(count);
        }
    }
};
constexpr BitOffsets bit_offsets;

// Appends the offsets of the set bits of byte `b` of `bits` (bit 0 at
// offset `base`) to `out`, from the table: no step waits for the previous
// one except for the running count, and no branch depends on how the bits
// fall.
inline void append_byte_offsets(std::uint64_t bits, unsigned b, unsigned base,
                                std::uint8_t* out, unsigned& count) noexcept
{
    const auto value = static_cast<unsigned>((bits >> (8 * b)) & 0xffu);
    const std::uint64_t offsets =
        bit_offsets.offsets[value] + word::ones * (base + 8 * b);
    std::memcpy(out + count, &offsets, sizeof offsets);
    count += bit_offsets.counts[value];
}

// The same for all eight bytes of two words at once, written out so that
// the two chains of stores interleave.
inline void append_offsets(std::uint64_t first, std::uint64_t last,
                           unsigned base, Fields& fields, unsigned& firsts,
                           unsigned& lasts) noexcept
{
    append_byte_offsets(first, 0, base, fields.first, firsts);
    append_byte_offsets(last, 0, base, fields.last, lasts);
    append_byte_offsets(first, 1, base, fields.first, firsts);
    append_byte_offsets(last, 1, base, fields.last, lasts);
    append_byte_offsets(first, 2, base, fields.first, firsts);
    append_byte_offsets(last, 2, base, fields.last, lasts);
    append_byte_offsets(first, 3, base, fields.first, firsts);
    append_byte_offsets(last, 3, base, fields.last, lasts);
    append_byte_offsets(first, 4, base, fields.first, firsts);
    append_byte_offsets(last, 4, base, fields.last, lasts);
    append_byte_offsets(first, 5, base, fields.first, firsts);
    append_byte_offsets(last, 5, base, fields.last, lasts);
    append_byte_offsets(first, 6, base, fields.first, firsts);
    append_byte_offsets(last, 6, base, fields.last, lasts);
    append_byte_offsets(first, 7, base, fields.first, firsts);
    append_byte_offsets(last, 7, base, fields.last, lasts);
}

// One bit per character of `text` (padded with blanks to a multiple of 64),
// set for white space. Returns whether the text holds neither ',' nor '"':
// the same pass over the bytes answers whether the texture needs quoting
// and whether the line can hold a quoted key.
bool find_spaces(const char* text, std::size_t size,
                 std::uint64_t (&spaces)[mask_words]) noexcept
{
    // Everything past the loaded words counts as white space.
    for (auto& w : spaces) {
        w = ~std::uint64_t{0};
    }
    const std::size_t words = (size + 63) / 64;
#if FACETAB_SSE2
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i span = _mm_set1_epi8('\r' - '\t');
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    __m128i special = _mm_setzero_si128();
    const auto space_bits = [&](const char* chunk) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk));
        special = _mm_or_si128(
            special, _mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, quote)));
        // '\t' to '\r' as an unsigned range test, plus ' '.
        const __m128i shifted = _mm_sub_epi8(v, tab);
        const __m128i in_range =
            _mm_cmpeq_epi8(_mm_min_epu8(shifted, span), shifted);
        const __m128i space = _mm_or_si128(in_range, _mm_cmpeq_epi8(v, blank));
        return static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(space)));
    };
    for (std::size_t w = 0; w < words; ++w) {
        const char* const chunk = text + 64 * w;
        spaces[w] = space_bits(chunk) | space_bits(chunk + 16) << 16 |
                    space_bits(chunk + 32) << 32 | space_bits(chunk + 48) << 48;
    }
    return _mm_movemask_epi8(special) == 0;
#else
    bool plain = true;
    for (std::size_t i = 0; i < words * 64; ++i) {
        if (!is_space(text[i])) {
            spaces[i / 64] &= ~(std::uint64_t{1} << (i % 64));
        }
        plain &= text[i] != ',' && text[i] != '"';
    }
    return plain;
#endif
}

// The fields of the line: the runs of non-space characters. False when
// the line has fewer than `face_fields`.
bool split_fields(const std::uint64_t (&spaces)[mask_words], std::size_t size,
                  Fields& fields) noexcept
{
    const std::size_t words = (size + 63) / 64;
    unsigned firsts = 0;
    unsigned lasts = 0;
    for (std::size_t w = 0; w < words; ++w) {
        const std::uint64_t text = ~spaces[w];
        const std::uint64_t before = w == 0 ? 0 : ~spaces[w - 1] >> 63;
        const std::uint64_t after =
            w + 1 < mask_words ? (~spaces[w + 1] & 1u) << 63 : 0;
        const std::uint64_t first = text & ~((text << 1) | before);
        const std::uint64_t last = text & ~((text >> 1) | after);
        const auto base = static_cast<unsigned>(64 * w);
        append_offsets(first, last, base, fields, firsts, lasts);
    }
    return lasts >= static_cast<unsigned>(face_fields);
}

constexpr std::uint64_t powers_of_ten[] = {1,      10,      100,      1000,
                                           10000,  100000,  1000000,  10000000,
                                           100000000};

// A whole field that is a plain decimal of at most eight characters,
// checked eight at a time. `mantissa` and `fraction_digits` describe its
// digits when `want_value` is set.
template <bool want_value>
FACETAB_INLINE bool read_short_plain(const char* p, unsigned length, bool& negative,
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
FACETAB_INLINE bool check_coordinate(const char* p, unsigned length) noexcept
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
FACETAB_INLINE bool read_float(const char* p, unsigned length, float& value) noexcept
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
FACETAB_INLINE bool read_int(const char* p, unsigned length, std::int32_t& value) noexcept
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
    // A copy followed by blanks up to the next multiple of 64 at least:
    // every 16-byte and 8-byte load below stays inside it, and the blanks
    // end the last field.
    char text[max_plain_line + 64];
    if (size != 0) {
        std::memcpy(text, line.data(), size);
    }
    std::memset(text + size, ' ', 64);

    std::uint64_t spaces[mask_words];
    const bool quote_free = find_spaces(text, size, spaces);
    Fields fields;
    if (!split_fields(spaces, size, fields)) {
        return false;
    }
    const auto field = [&](int i) { return text + fields.first[i]; };
    const auto length = [&](int i) {
        return static_cast<unsigned>(fields.last[i] - fields.first[i]) + 1;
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
    parsed.texture = line.substr(fields.first[15], length(15));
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

// The kernel template: the whole-line reader written once, for every
// kernel (simd/scalar.cpp, sse2.cpp, avx2.cpp, avx512.cpp) to compile with
// its own instruction set.
//
// A face line in the layout editors write, every field a separate run of
// non-space characters ("( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) base/floor 0 0 0
// 1 1 0 0 0") and every number a plain decimal. Reading field after field
// makes each field wait for the previous one to find where it starts, and
// branches on every character. Here the bytes of the whole line are
// sorted into classes first, one bit per byte, and the line is checked
// with a handful of operations on those bit masks: the field boundaries,
// the parentheses, and the form of all seventeen numbers at once. Only the
// numbers that end up in the row are converted. Any line that does not
// fit this layout exactly is left to the field-by-field reader, which is
// the definition of what a face line is.
//
// A kernel gives what differs, as a struct of types and one function:
//
//   struct SomeKernel {
//       using Mask = ...;      // the masks the checks work on: Bits, or a
//                              // register (MaskOps<Mask> says how)
//       using Decimals = ...;  // how the full layouts' five floats are read
//       using Starts = ...;    // how the field starts are listed
//       // The classes of the first whole_line_limit bytes of `window` and
//       // the offset of their first '\n' (whole_line_limit when none is).
//       static unsigned classify(const char* window, Classes& classes) noexcept;
//   };
//
// and read_line<SomeKernel> and read_copy<SomeKernel> are its two entry
// points' bodies.
//
// This file is included by a kernel file only, inside its target region
// (simd/target.hpp) and after every header the kernel uses: it includes
// nothing itself, so that no header's code is compiled for the kernel's
// instructions, and it puts all it defines in an anonymous namespace, so
// that no copy compiled for them can stand in, at link time, for another
// file's copy of the same inline function. Needed before it: <cstdint>,
// <cstring>, facetab/bits.hpp, facetab/parse/fast_numbers.hpp and
// facetab/parse/whole_line_reader.hpp.
#if !FACETAB_KERNEL_FILE
#error "simd/kernel.hpp is the kernels' template: include it from a kernel file, inside its target region"
#endif

#if defined(__GNUC__) || defined(__clang__)
#define FACETAB_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define FACETAB_INLINE __forceinline
#else
#define FACETAB_INLINE inline
#endif

namespace facetab::simd {

namespace {

static_assert(whole_line_limit == 128, "the masks below are two words");

// Fields of a face line: 3 x ("(", x, y, z, ")"), the texture, then in the
// standard form 5 floats and 3 integers (none in the form without them);
// in the Valve 220 form 2 x ("[", x, y, z, offset, "]"), 3 floats and 3
// integers or none.
constexpr unsigned texture_field = 15;
constexpr unsigned standard_integers = 21;  // the field of the first integer
constexpr unsigned valve_integers = 31;
constexpr unsigned standard_floats[5] = {16, 17, 18, 19, 20};
constexpr unsigned valve_floats[5] = {20, 26, 28, 29, 30};

// Two-word masks, bit i for byte i of the window.
struct Bits {
    std::uint64_t lo;
    std::uint64_t hi;
};

constexpr Bits operator&(Bits a, Bits b) noexcept
{
    return {a.lo & b.lo, a.hi & b.hi};
}
constexpr Bits operator|(Bits a, Bits b) noexcept
{
    return {a.lo | b.lo, a.hi | b.hi};
}
constexpr Bits operator~(Bits a) noexcept { return {~a.lo, ~a.hi}; }
constexpr bool none(Bits a) noexcept { return (a.lo | a.hi) == 0; }
constexpr Bits and_not(Bits a, Bits b) noexcept { return a & ~b; }

// Bit i moves to i + 1 (the byte after) or to i - 1 (the byte before).
constexpr Bits to_next(Bits a) noexcept
{
    return {a.lo << 1, a.hi << 1 | a.lo >> 63};
}
constexpr Bits to_previous(Bits a) noexcept
{
    return {a.lo >> 1 | a.hi << 63, a.hi >> 1};
}

constexpr Bits plus(Bits a, Bits b) noexcept
{
    const std::uint64_t lo = a.lo + b.lo;
    return {lo, a.hi + b.hi + (lo < a.lo ? 1u : 0u)};
}

// Bits 0 to `count` - 1 (all of them from 128 on), worked out without a
// branch: where the lines end varies too much to predict.
constexpr Bits compute_below(unsigned count) noexcept
{
    // The low n bits of a word, n from 0 to 64.
    const auto low_part = [](unsigned n) {
        return (std::uint64_t{0} - (n >> 6)) | ((std::uint64_t{1} << (n & 63)) - 1);
    };
    const unsigned high_count = (count > 64 ? count : 64) - 64;
    return {low_part(count < 64 ? count : 64),
            low_part(high_count < 64 ? high_count : 64)};
}

// All ones when `condition` holds, else zero. Selecting with it keeps the
// compiler from turning a choice that depends on the line into a branch.
constexpr std::uint64_t all_if(bool condition) noexcept
{
    return std::uint64_t{0} - static_cast<std::uint64_t>(condition);
}

constexpr unsigned choose(bool condition, unsigned if_true, unsigned if_false) noexcept
{
    const auto mask = static_cast<unsigned>(all_if(condition));
    return (if_true & mask) | (if_false & ~mask);
}

// Only bit `at` modulo 128.
constexpr Bits compute_bit(unsigned at) noexcept
{
    const std::uint64_t one = std::uint64_t{1} << (at & 63);
    const std::uint64_t high = all_if((at & 64) != 0);
    return {one & ~high, one & high};
}

// Both for every offset a byte can hold, looked up: a line needs a dozen,
// and two loads cost less than working out two words.
struct MaskTables {
    Bits below[256];
    Bits bit[256];
    constexpr MaskTables() noexcept : below{}, bit{}
    {
        for (unsigned i = 0; i < 256; ++i) {
            below[i] = compute_below(i);
            bit[i] = compute_bit(i);
        }
    }
};
constexpr MaskTables mask_tables;

// Bits 0 to `count` - 1, for `count` up to 128.
inline Bits below(unsigned count) noexcept { return mask_tables.below[count & 255]; }

// Only bit `at` (below 128).
inline Bits bit(unsigned at) noexcept { return mask_tables.bit[at & 255]; }

// The checks of a face line are some thirty operations on masks of the
// whole line. Two words take two instructions for each; the x86 kernels
// hold each mask in one 128-bit register instead (simd/sse2_masks.hpp),
// where an and, an or or an and-not is one instruction and a table mask
// is an operand straight from memory. The reading is written once for
// both kinds of mask: `MaskOps<M>` gives what differs.
template <typename M> struct MaskOps;

template <> struct MaskOps<Bits> {
    static Bits of(Bits words) noexcept { return words; }
    static Bits words(Bits mask) noexcept { return mask; }
    static Bits below_mask(unsigned count) noexcept { return below(count); }
    static Bits bit_mask(unsigned at) noexcept { return bit(at); }
};

// Classes of the bytes of a line, one bit per byte.
struct Classes {
    Bits space;  // white space
    Bits digit;
    Bits dot;
    Bits sign;        // '+' or '-'
    bool quote_free;  // no ',' or '"' in the window
};

// Offset of the first '\n' in the mask, whole_line_limit when there is
// none.
inline unsigned first_newline(std::uint64_t low, std::uint64_t high) noexcept
{
    if (low != 0) {
        return bits::lowest_bit(low);
    }
    return high != 0 ? 64 + bits::lowest_bit(high) : whole_line_limit;
}

// For each byte value, the offsets of its set bits (lowest first) packed
// into the low bytes of a word.
struct BitOffsets {
    std::uint64_t offsets[256] = {};
    constexpr BitOffsets() noexcept
    {
        for (unsigned value = 0; value < 256; ++value) {
            unsigned count = 0;
            for (unsigned b = 0; b < 8; ++b) {
                if ((value >> b) & 1u) {
                    offsets[value] |= std::uint64_t{b} << (8 * count);
                    ++count;
                }
            }
        }
    }
};
constexpr BitOffsets bit_offsets;

// How many bits are set in each byte of `w`, in that byte.
constexpr std::uint64_t byte_counts(std::uint64_t w) noexcept
{
    w -= (w >> 1) & 0x5555555555555555ULL;
    w = (w & 0x3333333333333333ULL) + ((w >> 2) & 0x3333333333333333ULL);
    return (w + (w >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
}

// Offsets of the set bits of `bits`, lowest first, from a table a byte at a
// time. Where each byte's offsets go comes from the running sums of the
// byte counts, worked out for all bytes at once by one multiplication, so
// no table step waits for another. `out` has room for 128 + 8. Returns
// how many bits are set.
inline unsigned offsets_of(Bits bits, std::uint8_t* out) noexcept
{
    const auto append = [&](std::uint64_t word, unsigned base, unsigned done) {
        const std::uint64_t counts = byte_counts(word);
        const std::uint64_t sums = counts * word::ones;  // byte b: bytes 0 to b
        const std::uint64_t before = sums - counts;
        for (unsigned b = 0; b < 8; ++b) {
            const auto value = static_cast<unsigned>((word >> (8 * b)) & 0xffu);
            const std::uint64_t offsets =
                bit_offsets.offsets[value] + word::ones * (base + 8 * b);
            std::memcpy(out + done + ((before >> (8 * b)) & 0xffu), &offsets,
                        sizeof offsets);
        }
        return done + static_cast<unsigned>(sums >> 56);
    };
    return append(bits.hi, 64, append(bits.lo, 0, 0));
}

// White space as words for field_length, with ones past the line.
struct SpaceWords {
    std::uint64_t words[4];
    explicit SpaceWords(Bits space) noexcept
        : words{space.lo, space.hi, ~std::uint64_t{0}, ~std::uint64_t{0}}
    {
    }
    // The bits from `at` (up to 128) on, shifted down to bit 0.
    std::uint64_t from(unsigned at) const noexcept
    {
        const unsigned shift = at & 63;
        const unsigned word = at >> 6;
        // Two shifts for the upper word, so that a zero `shift` shifts by 64.
        return words[word] >> shift | (words[word + 1] << 1) << (63 - shift);
    }
};

// Length of the field starting at `at`: the run of bytes up to the next
// white space.
inline unsigned field_length(const SpaceWords& space, unsigned at) noexcept
{
    const std::uint64_t ahead = space.from(at);
    if (ahead == 0) {
        // 64 characters or more: only a texture is that long.
        return 64 + bits::lowest_bit(space.from(at + 64));
    }
    return bits::lowest_bit(ahead);
}

// Length of a number field at `p` from its own eight bytes: 1 to 8, or 9
// for "longer than eight". A number field that passes the checks holds
// only digits, points and signs, and ends at white space or at the end of
// the line, where the window holds the line's '\n' (or, for a line held
// on its own, a blank): so it ends at its first byte at or below ' '. For
// a field that fails the checks the length does not matter.
inline unsigned number_length(const char* p) noexcept
{
    const std::uint64_t ends = word::space_or_control(word::load(p));
    if (ends != 0) {
        return word::first_marked(ends);
    }
    return static_cast<unsigned char>(p[8]) > ' ' ? 9u : 8u;
}

// Where the fields of a line start, from the mask of the bytes of its
// fields, all found at once as offsets_of lists them. A way of listing the
// starts also tells the fields' lengths: `number_length` for a number that
// passed the checks (up to 16 characters are told exactly),
// `short_number_length` the same when only lengths of 1 to 8 are told
// apart from longer ones, and `text_length` for any field.
struct ListedStarts {
    std::uint8_t offsets[whole_line_limit + 8];
    unsigned count;
    explicit ListedStarts(Bits text) noexcept
        : count(offsets_of(text & ~to_next(text), offsets))
    {
    }
    FACETAB_INLINE unsigned operator()(unsigned field) const noexcept
    {
        return offsets[field];
    }
    FACETAB_INLINE unsigned number_length(unsigned field, const char* window,
                                          const SpaceWords& space) const noexcept
    {
        const unsigned at = offsets[field];
        const unsigned length = simd::number_length(window + at);
        return length > 8 ? field_length(space, at) : length;
    }
    FACETAB_INLINE unsigned short_number_length(unsigned field,
                                                const char* window) const noexcept
    {
        return simd::number_length(window + offsets[field]);
    }
    FACETAB_INLINE unsigned text_length(unsigned field,
                                        const SpaceWords& space) const noexcept
    {
        return field_length(space, offsets[field]);
    }
};

// The low `n` bytes of a word, for n from 0 to 8.
constexpr std::uint64_t low_bytes[] = {0,
                                       0xff,
                                       0xffff,
                                       0xffffff,
                                       0xffffffff,
                                       0xffffffffff,
                                       0xffffffffffff,
                                       0xffffffffffffff,
                                       ~std::uint64_t{0}};

// A number field already known to be a plain decimal of one to eight
// characters: its digits as one integer, the digits after the point and
// the sign.
struct ShortDecimal {
    std::uint32_t mantissa;
    unsigned fraction_digits;
    bool negative;
};

inline ShortDecimal read_short_decimal(const char* p, unsigned length) noexcept
{
    const std::uint64_t w = word::load(p);
    const unsigned sign = (p[0] == '-' || p[0] == '+') ? 1u : 0u;
    // The point is the one non-digit after the sign, if any.
    const std::uint64_t others = word::non_digits(w) & low_bytes[length] &
                                 ~low_bytes[sign] & word::high_bits;
    const bool has_point = others != 0;
    // Both worked out, then one chosen: a branch here would be a guess.
    const unsigned first_other = word::first_marked(others | std::uint64_t{1} << 63);
    const unsigned point = choose(has_point, first_other, length);
    // The digits closed up over the point, then the sign shifted out.
    const std::uint64_t digits =
        ((w & low_bytes[point]) | ((w >> 8) & ~low_bytes[point])) >> (8 * sign);
    const unsigned count = length - sign - static_cast<unsigned>(has_point);
    return {word::digits_value(digits, count),
            choose(has_point, length - point - 1, 0), p[0] == '-'};
}

// A decimal's value from its parts, and whether it is sure to be exact
// (see exact_decimal_value).
FACETAB_INLINE bool decimal_value(const ShortDecimal& number, float& value) noexcept
{
    value =
        exact_decimal_value(number.mantissa, number.fraction_digits, number.negative);
    return number.mantissa <= (std::uint32_t{1} << 24);
}

// How a kernel reads the floats of the full layouts: one after another,
// the digits closed up over the point by shifts, as any kernel can.
struct ShiftedDecimals {
    static FACETAB_INLINE ShortDecimal read(const char* p, unsigned length) noexcept
    {
        return read_short_decimal(p, length);
    }
    // The five floats of a line, each one to eight characters long; false
    // when one is not sure to be exact.
    static FACETAB_INLINE bool read_floats(const char* const (&at)[5],
                                           const unsigned (&lengths)[5],
                                           float (&values)[5]) noexcept
    {
        bool exact = true;
        for (unsigned k = 0; k < 5; ++k) {
            exact &= decimal_value(read(at[k], lengths[k]), values[k]);
        }
        return exact;
    }
};

// An integer field that passed the checks, of up to 16 characters.
FACETAB_INLINE std::int32_t read_integer(const char* p, unsigned length) noexcept
{
    return length <= 8 ? short_int_of_digits(p, length) : int_of_digits(p, length);
}

// Whether the first `length` bytes of `window`, classified in `classes`,
// are a face line in the plain layout, and in which form; if so, its
// fields go to `face`. Without `all_numbers` only the texture, content and
// surface are read: the other numbers are checked, which is all the short
// layouts need. FaceForm::none means "not decided here".
template <bool all_numbers, bool valve, typename M, typename Decimals, typename Starts>
FACETAB_INLINE FaceForm read_classified_form(const char* window,
                                             const Classes& classes, unsigned length,
                                             const Starts& start,
                                             FaceFields& face) noexcept;

// `Starts` lists where the fields start: ListedStarts, or CompressedStarts
// in the AVX-512 kernel.
template <bool all_numbers, typename M, typename Decimals, typename Starts>
FACETAB_INLINE FaceForm read_classified(const char* window, const Classes& classes,
                                        unsigned length, FaceFields& face) noexcept
{
    const Bits text = ~(classes.space | ~below(length));
    const Starts start(text);
    if (start.count < standard_integers) {
        return FaceForm::none;
    }
    // The form: a '[' after the texture starts the Valve 220 axes. Each
    // form is read by a build of its own, its field numbers fixed.
    if (window[start(texture_field + 1)] == '[') {
        return read_classified_form<all_numbers, true, M, Decimals>(
            window, classes, length, start, face);
    }
    return read_classified_form<all_numbers, false, M, Decimals>(window, classes,
                                                                 length, start, face);
}

template <bool all_numbers, bool valve, typename M, typename Decimals, typename Starts>
FACETAB_INLINE FaceForm read_classified_form(const char* window,
                                             const Classes& classes, unsigned length,
                                             const Starts& start,
                                             FaceFields& face) noexcept
{
    using Ops = MaskOps<M>;
    const auto below = [](unsigned count) { return Ops::below_mask(count); };
    const auto bit = [](unsigned at) { return Ops::bit_mask(at); };
    const M line = below(length);
    const M space = Ops::of(classes.space) | ~line;
    const M text = ~space;
    const M digit = Ops::of(classes.digit) & line;
    const M dot = Ops::of(classes.dot) & line;
    const M sign = Ops::of(classes.sign) & line;
    const M first = and_not(text, to_next(text));
    const M last = and_not(text, to_previous(text));
    const SpaceWords space_words(Ops::words(space));
    const unsigned fields = start.count;
    // The integers are there, and then anything may follow them, or they
    // are not, and then nothing follows the last float.
    constexpr unsigned integers = valve ? valve_integers : standard_integers;
    const bool has_integers = fields >= integers + 3;
    if (!has_integers && fields != integers) {
        return FaceForm::none;
    }
    constexpr const unsigned* float_fields = valve ? valve_floats : standard_floats;
    // The parentheses: fields 0, 4, 5, 9, 10 and 14, each a field of its
    // own, and so the brackets of the Valve form. Any other field among the
    // points and axes is a number (checked below), so no parenthesis or
    // bracket hides there.
    // The starts the checks use, each read once.
    const unsigned paren_starts[6] = {start(0), start(4),  start(5),
                                      start(9), start(10), start(14)};
    M parens = bit(paren_starts[0]);
    bool ok = window[paren_starts[0]] == '(';
    for (unsigned k = 1; k < 6; ++k) {
        parens = parens | bit(paren_starts[k]);
        ok &= window[paren_starts[k]] == (k % 2 == 0 ? '(' : ')');
    }
    const unsigned after_texture = start(texture_field + 1);
    M brackets = Ops::of(Bits{});
    if constexpr (valve) {
        const unsigned bracket_starts[3] = {start(21), start(22), start(27)};
        brackets = bit(after_texture) | bit(bracket_starts[0]) |
                   bit(bracket_starts[1]) | bit(bracket_starts[2]);
        ok &= window[bracket_starts[0]] == ']';
        ok &= window[bracket_starts[1]] == '[';
        ok &= window[bracket_starts[2]] == ']';
    }
    // Every check gathers the bytes it finds wrong; none may be left.
    M wrong = and_not(parens | brackets, last);

    // The numbers, checked all at once: the nine coordinates and the
    // fields after the texture, up to the field after the integers or the
    // end.
    const unsigned texture = start(texture_field);
    // The integers' starts, of no use where the line has no integers.
    unsigned integer_starts[3] = {start(integers), start(integers + 1), 0};
    if constexpr (all_numbers) {
        integer_starts[2] = start(integers + 2);
    }
    const unsigned numbers_end =
        choose(fields > integers + 3, start(integers + 3), length);
    const M numbers =
        and_not(below(texture), parens) |
        and_not(and_not(below(numbers_end), below(after_texture)), brackets);
    // Only digits, points and signs, and a sign only in front.
    wrong = wrong | and_not(text & numbers, digit | dot | sign);
    wrong = wrong | and_not(sign & numbers, first);
    // After a point nothing but digits to the end of the field: one added
    // just after each point carries through the digits that follow and
    // lands on the first byte that is not a digit, which must be white
    // space. That also rules out a second point.
    const M landings = and_not(plus(digit, to_next(dot & numbers)), digit);
    wrong = wrong | (landings & text);
    // At least one digit: first, second, or third after a sign and a point.
    const M near_digit = digit | to_previous(digit) |
                         (to_previous(to_previous(digit)) & to_previous(text));
    wrong = wrong | and_not(first & numbers, near_digit);
    // The three integers have no point.
    wrong = wrong | and_not(dot & numbers,
                            below(choose(has_integers, integer_starts[0], length)));
    ok &= none(wrong);

    // Integers of up to 16 characters are read here, saturating; longer
    // ones, and floats past 8 characters, are left to the exact reader.
    unsigned integer_lengths[3] = {};
    if (has_integers) {
        // The value only where the row shows it.
        for (unsigned k = 0; k < (all_numbers ? 3u : 2u); ++k) {
            integer_lengths[k] =
                start.number_length(integers + k, window, space_words);
            ok &= integer_lengths[k] <= 16;
        }
    }
    float floats[5] = {};
    if (all_numbers) {
        unsigned float_lengths[5];
        const char* float_starts[5];
        for (unsigned k = 0; k < 5; ++k) {
            float_starts[k] = window + start(float_fields[k]);
            float_lengths[k] = start.short_number_length(float_fields[k], window);
            ok &= float_lengths[k] <= 8;
        }
        if (!ok) {
            return FaceForm::none;
        }
        ok &= Decimals::read_floats(float_starts, float_lengths, floats);
    }
    if (!ok) {
        return FaceForm::none;
    }
    face.texture = {window + texture, start.text_length(texture_field, space_words)};
    face.h_shift = floats[0];
    face.v_shift = floats[1];
    face.rotate = floats[2];
    face.h_stretch = floats[3];
    face.v_stretch = floats[4];
    face.content = 0;
    face.surface = 0;
    face.value = 0;
    face.integers_left_out = !has_integers;
    if (has_integers) {
        face.content = read_integer(window + integer_starts[0], integer_lengths[0]);
        face.surface = read_integer(window + integer_starts[1], integer_lengths[1]);
        if (all_numbers) {
            face.value = read_integer(window + integer_starts[2], integer_lengths[2]);
        }
    }
    face.quote_free = classes.quote_free;
    return valve          ? FaceForm::valve
           : has_integers ? FaceForm::standard
                          : FaceForm::no_integers;
}

// What read_whole_line does once the window is classified.
template <typename Kernel>
FACETAB_INLINE WholeLine read_classified_line(const char* window,
                                              const Classes& classes,
                                              unsigned length, WholeLineRead read,
                                              FaceFields& face) noexcept
{
    using M = typename Kernel::Mask;
    using Decimals = typename Kernel::Decimals;
    using Starts = typename Kernel::Starts;
    WholeLine result{};
    result.length = length;
    const Bits text = ~classes.space & below(length);
    result.text_start = text.lo != 0   ? bits::lowest_bit(text.lo)
                        : text.hi != 0 ? 64 + bits::lowest_bit(text.hi)
                                       : length;
    result.starts_face = result.text_start < length &&
                         window[result.text_start] == '(';
    if (read != WholeLineRead::length_only && result.starts_face &&
        length < whole_line_limit) {
        result.form =
            read == WholeLineRead::all_fields
                ? read_classified<true, M, Decimals, Starts>(window, classes, length,
                                                             face)
                : read_classified<false, M, Decimals, Starts>(window, classes,
                                                              length, face);
        result.face_read = result.form != FaceForm::none;
    }
    return result;
}

// The body of a kernel's read: read_whole_line (see whole_line_reader.hpp).
template <typename Kernel>
FACETAB_INLINE WholeLine read_line(const char* window, WholeLineRead read,
                                   FaceFields& face) noexcept
{
    Classes classes;
    const unsigned length = Kernel::classify(window, classes);
    return read_classified_line<Kernel>(window, classes, length, read, face);
}

// The body of a kernel's read_copy: all the fields of the line of
// `length` bytes (up to whole_line_limit) at the start of `window`, a copy
// followed by blanks in which a line feed is white space, not the line's
// end. FaceForm::none means "not decided here".
template <typename Kernel>
FACETAB_INLINE FaceForm read_copy(const char* window, unsigned length,
                                  FaceFields& face) noexcept
{
    Classes classes;
    Kernel::classify(window, classes);
    return read_classified<true, typename Kernel::Mask, typename Kernel::Decimals,
                           typename Kernel::Starts>(window, classes, length, face);
}

}  // namespace

}  // namespace facetab::simd

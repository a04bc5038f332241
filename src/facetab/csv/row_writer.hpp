// Where rows are made, and the unchecked writers that format the pieces of
// a row straight into a character buffer the caller has sized, so a row
// costs no allocation and no per-piece bookkeeping. Each writer returns
// the position after what it wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace facetab {

// A block of characters that grows without clearing its new room, so
// that only what is written is touched: rows are formatted straight into
// it, with no copy and no bookkeeping per piece, and map text is read
// straight into it.
class CharBuffer {
public:
    // Where `bound` more characters may be written.
    char* room(std::size_t bound)
    {
        if (capacity_ - size_ < bound) {
            grow(bound);
        }
        return data_.get() + size_;
    }
    // Keeps what was written at room() up to `end`.
    void keep_until(const char* end) noexcept
    {
        size_ = static_cast<std::size_t>(end - data_.get());
    }
    void append(std::string_view text)
    {
        if (!text.empty()) {
            std::memcpy(room(text.size()), text.data(), text.size());
            size_ += text.size();
        }
    }
    std::string_view text() const noexcept { return {data_.get(), size_}; }
    std::size_t capacity() const noexcept { return capacity_; }
    void clear() noexcept { size_ = 0; }
    // Empties the buffer and lets go of its memory when it grew past
    // `capacity` (for a few very long rows).
    void clear_and_shrink(std::size_t capacity) noexcept
    {
        size_ = 0;
        if (capacity_ > capacity) {
            data_.reset();
            capacity_ = 0;
        }
    }
    void swap(CharBuffer& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

private:
    void grow(std::size_t bound)
    {
        std::size_t capacity = capacity_ < 4096 ? 4096 : 2 * capacity_;
        while (capacity - size_ < bound) {
            capacity *= 2;
        }
        std::unique_ptr<char[]> data(new char[capacity]);
        if (size_ != 0) {
            std::memcpy(data.get(), data_.get(), size_);
        }
        data_ = std::move(data);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Copies `size` characters, from `N` to 2 `N`, by two moves of `N` that
// overlap in the middle; neither reaches past either end.
template <std::size_t N>
inline void copy_overlapping(char* out, const char* from, std::size_t size) noexcept
{
    char head[N];
    char tail[N];
    std::memcpy(head, from, N);
    std::memcpy(tail, from + size - N, N);
    std::memcpy(out, head, N);
    std::memcpy(out + size - N, tail, N);
}

// Row pieces are mostly a few characters long (names, numbers, the line
// end), too short for a call to memcpy to pay: up to 16 characters are
// moved by fixed-size moves instead.
inline char* write_text(char* out, std::string_view text) noexcept
{
    const std::size_t size = text.size();
    const char* const from = text.data();
    if (size >= 8 && size <= 16) {
        copy_overlapping<8>(out, from, size);
    } else if (size >= 4 && size < 8) {
        copy_overlapping<4>(out, from, size);
    } else if (size < 4) {
        for (std::size_t i = 0; i < size; ++i) {
            out[i] = from[i];
        }
    } else {
        std::memcpy(out, from, size);
    }
    return out + size;
}

// Room write_int needs: a sign and ten digits.
inline constexpr std::size_t int_bound = 11;

// A 32-bit integer in decimal, as "%d" prints it: any integer, out of
// line.
char* write_int_exact(char* out, std::int32_t number) noexcept;

// The same, with 0 to 9 (nearly every face value) written in line.
inline char* write_int(char* out, std::int32_t number) noexcept
{
    if (static_cast<std::uint32_t>(number) < 10) {
        *out = static_cast<char>('0' + number);
        return out + 1;
    }
    return write_int_exact(out, number);
}

// Flags as "0x" and lower-case hex digits without leading zeros ("0x0"
// for none), as "0x%x" prints them: any flags, out of line. Needs 10
// characters of room.
char* write_hex_exact(char* out, std::int32_t flags) noexcept;

// The same, with flags below 16 (no flags, most often) written in line.
inline char* write_hex(char* out, std::int32_t flags) noexcept
{
    if (static_cast<std::uint32_t>(flags) < 16) {
        out[0] = '0';
        out[1] = 'x';
        out[2] = "0123456789abcdef"[flags];
        return out + 3;
    }
    return write_hex_exact(out, flags);
}

// Room "%.6f" needs for any float: 39 integer digits, sign, point and 6
// decimals, or "nan" / "-inf".
inline constexpr std::size_t stretch_bound = 48;

// The six decimals of 0/64 to 63/64, point first, eight bytes each so
// that one move writes them: k/64 is k * 15625 millionths exactly.
struct SixtyFourths {
    char text[64][8] = {};
    constexpr SixtyFourths() noexcept
    {
        for (int k = 0; k < 64; ++k) {
            int millionths = k * 15625;
            text[k][0] = '.';
            for (int digit = 6; digit >= 1; --digit) {
                text[k][digit] = static_cast<char>('0' + millionths % 10);
                millionths /= 10;
            }
        }
    }
};
inline constexpr SixtyFourths sixty_fourths;

// A stretch as "%.6f" prints the float widened to double; NaN unsigned.
// Any float: the exact writer, out of line.
char* write_stretch_exact(char* out, float stretch) noexcept;

// The same, written in line for the stretches nearly every map holds
// (1, 0.5, 2, 0.25): a whole number of 64ths has six decimals or fewer
// and needs no rounding, so its whole part is printed and its fraction
// comes from the table. Times 64 is exact for every float (an overflow
// gives infinity, which fails the limit, as NaN does), and below the
// limit the product is whole when it converts back equal. Everything
// else goes to write_stretch_exact.
inline char* write_stretch(char* out, float stretch) noexcept
{
    const float magnitude = std::fabs(stretch * 64.0f);
    constexpr float units_limit = 16777216.0f;  // 2^24
    if (magnitude < units_limit) {
        const auto units = static_cast<std::uint32_t>(magnitude);
        if (static_cast<float>(units) == magnitude) {
            if (std::signbit(stretch)) {
                *out++ = '-';
            }
            out = write_int(out, static_cast<std::int32_t>(units >> 6));
            std::memcpy(out, sixty_fourths.text[units & 63], 8);
            return out + 7;
        }
    }
    return write_stretch_exact(out, stretch);
}

// A shift or rotation: the float truncated toward zero to 32 bits, or
// INT32_MIN for infinities, NaN and truncations beyond the range.
std::int32_t truncate_to_int32(float value) noexcept;

// 0 to 999 in decimal, three characters' room each and the count of
// characters in the fourth byte, so that one move of four writes any of
// them.
struct ThreeDigits {
    char text[1000][4] = {};
    constexpr ThreeDigits() noexcept
    {
        for (int n = 0; n < 1000; ++n) {
            const int count = n < 10 ? 1 : n < 100 ? 2 : 3;
            int rest = n;
            for (int digit = count - 1; digit >= 0; --digit) {
                text[n][digit] = static_cast<char>('0' + rest % 10);
                rest /= 10;
            }
            text[n][3] = static_cast<char>(count);
        }
    }
};
inline constexpr ThreeDigits three_digits;

// The same as "%d" prints it; needs int_bound characters of room. Values
// above -1000 and below 1000, nearly every map's, truncate to -999 to 999
// (-0.5 and -0 to 0) and are written in line from a table, with no branch
// on the value's sign or size; the rest, NaN included, go to write_int.
inline char* write_truncated(char* out, float value) noexcept
{
    if (value > -1000.0f && value < 1000.0f) {
        const auto number = static_cast<std::int32_t>(value);
        const bool negative = number < 0;
        *out = '-';
        out += negative ? 1 : 0;
        const auto magnitude = static_cast<std::uint32_t>(negative ? -number : number);
        std::memcpy(out, three_digits.text[magnitude], 4);
        return out + three_digits.text[magnitude][3];
    }
    return write_int(out, truncate_to_int32(value));
}

}  // namespace facetab

// Where rows are made, and the unchecked writers that format the pieces of
// a row straight into a character buffer the caller has sized, so a row
// costs no allocation and no per-piece bookkeeping. Each writer returns
// the position after what it wrote.
#pragma once

#include <cstddef>
#include <cstdint>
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

// A 32-bit integer in decimal, as "%d" prints it.
char* write_int(char* out, std::int32_t number) noexcept;

// Flags as "0x" and lower-case hex digits without leading zeros ("0x0"
// for none), as "0x%x" prints them. Needs 10 characters of room.
char* write_hex(char* out, std::int32_t flags) noexcept;

// Room "%.6f" needs for any float: 39 integer digits, sign, point and 6
// decimals, or "nan" / "-inf".
inline constexpr std::size_t stretch_bound = 48;

// A stretch as "%.6f" prints the float widened to double; NaN unsigned.
// Whole numbers of 64ths below 2^18 (1, 0.5, 2, 0.25: nearly every
// stretch of every map) are written from a table; the rest go to
// write_stretch_exact, which writes any float.
char* write_stretch(char* out, float stretch) noexcept;
char* write_stretch_exact(char* out, float stretch) noexcept;

// A shift or rotation: the float truncated toward zero to 32 bits, or
// INT32_MIN for infinities, NaN and truncations beyond the range.
std::int32_t truncate_to_int32(float value) noexcept;

// The same as "%d" prints it; needs int_bound characters of room. Values
// from -1 to 100 (both excluded), nearly every map's, are written as one
// or two digits at once, the rest by write_int.
char* write_truncated(char* out, float value) noexcept;

}  // namespace facetab

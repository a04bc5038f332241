// Text that may hold file names, on standard output or the error stream.
// facetab holds names in UTF-8. Where the stream is a Windows console, the
// text goes to it as UTF-16 (WriteConsoleW), so that every name shows as
// it is whatever the console's code page; a file or a pipe, and every
// stream on POSIX systems, gets the UTF-8 bytes.
#pragma once

#include <cstdio>
#include <string_view>

namespace facetab {

// Writes `text` (UTF-8, lines ending in "\n") to `stream`, which is stdout
// or stderr, after what was printed to standard output before it.
void print_text(std::FILE* stream, std::string_view text) noexcept;

}  // namespace facetab

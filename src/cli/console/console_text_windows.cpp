#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "cli/console/console.hpp"
#include "cli/console/console_text.hpp"
#include "platform/wide_text.hpp"

namespace facetab {

namespace {

// The console `stream` writes to, or null when it writes to a file, a pipe
// or the NUL device.
HANDLE console_of(std::FILE* stream) noexcept
{
    const std::intptr_t handle = ::_get_osfhandle(::_fileno(stream));
    DWORD mode = 0;
    if (handle == -1 ||
        ::GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) == 0) {
        return nullptr;
    }
    return reinterpret_cast<HANDLE>(handle);
}

// The text in UTF-16 with each "\n" made "\r\n", as the C runtime's text
// mode writes a line.
std::wstring console_units(std::string_view text)
{
    std::wstring units;
    std::size_t from = 0;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos;
         at = text.find('\n', from)) {
        units += widen(text.substr(from, at - from));
        units += L"\r\n";
        from = at + 1;
    }
    units += widen(text.substr(from));
    return units;
}

bool write_console(HANDLE console, std::string_view text) noexcept
{
    try {
        const std::wstring units = console_units(text);
        // Consoles of older systems take a few thousand units per call.
        constexpr std::size_t step = 8192;
        for (std::size_t at = 0; at < units.size();) {
            const auto count = static_cast<DWORD>(std::min(step, units.size() - at));
            DWORD written = 0;
            if (::WriteConsoleW(console, units.data() + at, count, &written,
                                nullptr) == 0 ||
                written == 0) {
                // Nothing written: the caller writes the bytes instead.
                return at != 0;
            }
            at += written;
        }
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

void print_text(std::FILE* stream, std::string_view text) noexcept
{
    if (const HANDLE console = console_of(stream)) {
        // What the C runtime holds for standard output goes first.
        flush_standard_output();
        if (write_console(console, text)) {
            return;
        }
    }
    std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace facetab

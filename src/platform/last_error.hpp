// Why the last call failed, as an error code: errno for the C library's
// and POSIX calls (std::fopen, std::fwrite, open, rename...), and on
// Windows GetLastError for the system's own (CreateFileW, ReadFile...).
#pragma once

#include <cerrno>
#include <system_error>

namespace facetab {

// errno, in the generic category.
inline std::error_code last_error() noexcept
{
    return {errno, std::generic_category()};
}

#ifdef _WIN32
// GetLastError, in the system category (defined in
// last_error_windows.cpp, so that this header needs no <windows.h>).
std::error_code last_system_error() noexcept;
#endif

}  // namespace facetab

/*
 * Wraps GetLastError's value; a system call made in between may overwrite it.
 */
#include <windows.h>

#include "platform/last_error.hpp"

namespace facetab {

std::error_code last_system_error() noexcept
{
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

}  // namespace facetab

/*
 * Remembers why standard output first failed, so that the end of the run can report it.
 */
#include "console.hpp"

#include <cerrno>
#include <cstdio>

namespace facetab {

namespace {

int first_error = 0;

}  // namespace

void unbuffer_error_stream() noexcept { std::setvbuf(stderr, nullptr, _IONBF, 0); }

void flush_standard_output() noexcept
{
    // Cleared so that an older errno is not taken for this flush's reason.
    errno = 0;
    if ((std::fflush(stdout) != 0 || std::ferror(stdout) != 0) && first_error == 0) {
        first_error = errno != 0 ? errno : EIO;
    }
}

int standard_output_error() noexcept
{
    flush_standard_output();
    return first_error;
}

}  // namespace facetab

/*
 * Writes by length, so the text needs no terminating null.
 */
#include "cli/console/console_text.hpp"

namespace facetab {

void print_text(std::FILE* stream, std::string_view text) noexcept
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace facetab

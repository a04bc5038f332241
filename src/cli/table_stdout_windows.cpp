/*
 * Turns off newline translation on the C runtime's stdout descriptor, ignoring the result.
 */
#include "table_stdout.hpp"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace facetab {

void prepare_table_stdout() noexcept { _setmode(_fileno(stdout), _O_BINARY); }

}  // namespace facetab

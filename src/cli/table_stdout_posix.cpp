#include "table_stdout.hpp"

#include <fcntl.h>

#include <cstdio>

namespace facetab {

void prepare_table_stdout() noexcept
{
#ifdef F_SETPIPE_SZ
    // A table is hundreds of MB, and each time the pipe is full the writer
    // waits for the reader. Where standard output is no pipe this fails,
    // and nothing changes.
    (void)::fcntl(::fileno(stdout), F_SETPIPE_SZ, 1 << 20);
#endif
}

}  // namespace facetab

/*
 * Sets standard output to binary and sorts its write errors; no thread watches for the reader's
 * going here.
 */
#include "cli/console/table_stdout.hpp"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>

namespace facetab {

void prepare_table_stdout() noexcept { _setmode(_fileno(stdout), _O_BINARY); }

void end_run_when_table_reader_goes() noexcept {}

bool is_closed_pipe_error(int reason) noexcept
{
    return reason == EPIPE || reason == EINVAL;
}

}  // namespace facetab

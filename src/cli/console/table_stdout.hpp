// Standard output made ready to carry a table's bytes as they are, where
// the platform would otherwise change or slow them, and what each
// platform reports when the reader of a pipe on standard output has gone.
#pragma once

namespace facetab {

// On Windows: binary mode, since the table's lines end in CR LF already
// and text mode would make each "\r\n" "\r\r\n". On Linux: a pipe of 1 MB
// rather than 64 KB, where standard output is one. Elsewhere nothing.
void prepare_table_stdout() noexcept;

// On POSIX systems, where standard output is a pipe or a FIFO: a thread
// that waits for the pipe's reader to go and then ends the process at
// once, status 1, with no message, even while a map is still being read
// (one that never ends: a FIFO). A table on standard output leaves nothing
// to commit or remove, so nothing is lost. Without it the run would learn
// of the reader's going only at its next write. Elsewhere nothing: there
// the next write tells.
void end_run_when_table_reader_goes() noexcept;

// True when `reason`, the errno of a failed write to standard output, says
// that no one reads it any more: EPIPE; on Windows EINVAL too, which the C
// runtime makes of ERROR_NO_DATA, what a write to a pipe that is being
// closed gets (ERROR_BROKEN_PIPE, a closed one, gives EPIPE). Elsewhere
// EINVAL is another fault and is reported.
bool is_closed_pipe_error(int reason) noexcept;

}  // namespace facetab

// Standard output as the messages use it: each message line sent on as it
// is printed, whatever standard output is, so that a reader of a pipe or a
// file sees it then and not when the run ends; flushed before anything
// goes to the error stream, so that the two read in the order they were
// made; and checked, so that a message that never arrived is not taken for
// one that did. The error stream is unbuffered on every platform, so that
// each of its lines leaves before the next line of standard output. A
// standard output that no one reads any more (the reader of a pipe has
// gone, as `| head` does) ends the run quietly: nothing more is started or
// printed, and the status is 1.
#pragma once

#include <cstdio>
#include <string_view>

namespace facetab {

// Where the run's messages go: standard output, or the error stream once
// standard output carries a table of its own.
std::FILE* message_stream() noexcept;

// Sends the messages to the error stream from now on and sets standard
// output to carry a table's bytes as they are (on Windows: no newline
// translation), in blocks. Where it is a pipe on a POSIX system, the run
// ends at once, status 1, as soon as the pipe's reader goes
// (table_stdout.hpp).
void give_standard_output_to_table() noexcept;

// Sends the messages to the error stream from now on, standard output
// staying as it is: for a run whose standard output carries text of its
// own, such as findings.
void send_messages_to_error_stream() noexcept;

// Writes table bytes to standard output; false once a write failed.
bool write_standard_output(std::string_view bytes) noexcept;

// Makes the error stream unbuffered, as the C standard has it and POSIX
// systems keep it. The Windows C runtime buffers it fully when it is not a
// console (a file or a pipe): a note or an error would then wait there,
// behind the lines of later files, until the buffer fills or the process
// ends. To be called before anything is printed.
void unbuffer_error_stream() noexcept;

// Flushes standard output; a failure is kept for standard_output_error.
void flush_standard_output() noexcept;

// After a message line: sends it on at once where the messages go to
// standard output, and keeps the reason when that failed. (The error
// stream sends each line on by itself.)
void send_message_line() noexcept;

// True once a write to standard output found that no one reads it.
bool standard_output_closed() noexcept;

// Flushes standard output a last time and returns the system's reason for
// the first write to it that failed, or 0 when none did.
int standard_output_error() noexcept;

}  // namespace facetab

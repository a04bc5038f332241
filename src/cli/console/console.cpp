#include "cli/console/console.hpp"

#include <cerrno>
#include <cstdio>

#include "cli/console/table_stdout.hpp"

namespace facetab {

namespace {

int first_error = 0;
std::FILE* messages = stdout;

void keep_first(int reason) noexcept
{
    if (first_error == 0) {
        first_error = reason != 0 ? reason : EIO;
    }
}

}  // namespace

std::FILE* message_stream() noexcept { return messages; }

void give_standard_output_to_table() noexcept
{
    messages = stderr;
    prepare_table_stdout();
    end_run_when_table_reader_goes();
}

void send_messages_to_error_stream() noexcept { messages = stderr; }

bool write_standard_output(std::string_view bytes) noexcept
{
    if (first_error != 0) {
        return false;
    }
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
        keep_first(errno);
        return false;
    }
    return true;
}

void unbuffer_error_stream() noexcept { std::setvbuf(stderr, nullptr, _IONBF, 0); }

void flush_standard_output() noexcept
{
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        keep_first(errno);
    }
}

// One write per line: the messages are a few lines per map, and a reader
// that waits for them (a log, `| head -1`) gets each as it is made. A
// table's bytes on standard output stay in blocks, as the messages then
// go to the error stream. The error indicator is new only when the print
// that was just made set it, so errno still holds its reason.
void send_message_line() noexcept
{
    if (messages != stdout) {
        return;
    }
    if (first_error == 0 && std::ferror(stdout) != 0) {
        keep_first(errno);
    }
    flush_standard_output();
}

bool standard_output_closed() noexcept
{
    return first_error != 0 && is_closed_pipe_error(first_error);
}

int standard_output_error() noexcept
{
    flush_standard_output();
    return first_error;
}

}  // namespace facetab

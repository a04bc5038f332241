#include "cli/console/table_stdout.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

#include "platform/files/pending_file.hpp"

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

// poll() with no events asked for still reports POLLERR (Linux) or POLLHUP
// (the BSDs, macOS) on a pipe's write end once its last reader has closed
// it, and waits until then without writing anything. Sockets, files and
// terminals are left to the next write.
void end_run_when_table_reader_goes() noexcept
{
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) != 0 || !S_ISFIFO(status.st_mode)) {
        return;
    }
    try {
        std::thread([] {
            pollfd out{STDOUT_FILENO, 0, 0};
            int ready = 0;
            do {
                ready = ::poll(&out, 1, -1);
            } while (ready < 0 && errno == EINTR);
            if (ready == 1 && (out.revents & (POLLERR | POLLHUP)) != 0) {
                // A table run on standard output has no pending file; this
                // keeps it so should one ever be added.
                remove_pending_files();
                ::_exit(1);
            }
        }).detach();
    } catch (...) {
        // No thread to be had: the next write finds the pipe closed.
    }
}

bool is_closed_pipe_error(int reason) noexcept { return reason == EPIPE; }

}  // namespace facetab

#include <signal.h>

#include <cerrno>

#include "cli/console/interrupts.hpp"
#include "platform/files/pending_file.hpp"

namespace facetab {

namespace {

// The signals that end the process after its temporary files are removed.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// SIG_DFL or SIG_IGN; async-signal-safe.
void set_plain_action(int signal_number, void (*plain)(int)) noexcept
{
    struct sigaction action {};
    action.sa_handler = plain;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
}

// Only async-signal-safe work: unlink the files, then raise the signal
// again with its default action, which takes the process down once the
// handler returns (the signal waits until then). The handler stays in
// place until the files are gone, so that the same signal sent again in
// the meantime does not end the process half way: another thread takes
// it and does the same. Like any handler, it gives errno back as the
// interrupted code had it (unlink and nanosleep may set it): the process
// normally ends as the handler returns, but ThreadSanitizer runs handlers
// where it chooses, between two calls of the code it interrupts.
extern "C" void remove_and_reraise(int signal_number)
{
    const int interrupted_errno = errno;
    remove_pending_files();
    set_plain_action(signal_number, SIG_DFL);
    ::raise(signal_number);
    errno = interrupted_errno;
}

}  // namespace

void prepare_for_interrupts() noexcept
{
    struct sigaction action {};
    action.sa_handler = remove_and_reraise;
    // One handler at a time on a thread: another of these signals waits
    // for it, or is taken by another thread, whose handler does the same.
    sigemptyset(&action.sa_mask);
    for (const int signal_number : ending_signals) {
        sigaddset(&action.sa_mask, signal_number);
    }
    for (const int signal_number : ending_signals) {
        struct sigaction previous {};
        // A signal the caller ignores stays ignored (nohup).
        if (::sigaction(signal_number, nullptr, &previous) == 0 &&
            previous.sa_handler != SIG_IGN) {
            ::sigaction(signal_number, &action, nullptr);
        }
    }
    set_plain_action(SIGXFSZ, SIG_IGN);
    set_plain_action(SIGPIPE, SIG_IGN);
}

}  // namespace facetab

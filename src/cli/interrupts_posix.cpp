#include <signal.h>

#include "interrupts.hpp"
#include "output_file.hpp"

namespace facetab {

namespace {

// The signals that end the process after its temporary files are removed.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Only async-signal-safe work: unlink the files, then raise the signal
// again. SA_RESETHAND has put back the default action, which takes the
// process down once the handler returns.
extern "C" void remove_and_reraise(int signal_number)
{
    remove_pending_files();
    ::raise(signal_number);
}

void ignore(int signal_number) noexcept
{
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

void prepare_for_interrupts() noexcept
{
    struct sigaction action {};
    action.sa_handler = remove_and_reraise;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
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
    ignore(SIGXFSZ);
    ignore(SIGPIPE);
}

}  // namespace facetab

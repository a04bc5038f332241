#include <signal.h>

#include "interrupts.hpp"
#include "output_file.hpp"

namespace facetab {

namespace {

// Only async-signal-safe work: unlink the files, then raise the signal
// again. SA_RESETHAND has put back the default action, which takes the
// process down once the handler returns.
extern "C" void remove_and_reraise(int signal_number)
{
    remove_pending_files();
    ::raise(signal_number);
}

}  // namespace

void prepare_for_interrupts() noexcept
{
    struct sigaction action {};
    action.sa_handler = remove_and_reraise;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        // A signal the caller ignores stays ignored (nohup).
        if (::sigaction(signal_number, nullptr, &previous) == 0 &&
            previous.sa_handler != SIG_IGN) {
            ::sigaction(signal_number, &action, nullptr);
        }
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace facetab

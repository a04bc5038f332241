#include <windows.h>

#include "interrupts.hpp"
#include "output_file.hpp"

namespace facetab {

namespace {

// Runs on a thread of its own; returning FALSE hands the event on to the
// default handler, which ends the process.
BOOL WINAPI remove_on_console_event(DWORD /*event*/)
{
    remove_pending_files();
    return FALSE;
}

}  // namespace

void prepare_for_interrupts() noexcept
{
    ::SetConsoleCtrlHandler(remove_on_console_event, TRUE);
}

}  // namespace facetab

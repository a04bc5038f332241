#include <windows.h>

#include "interrupts.hpp"
#include "output_file.hpp"

namespace facetab {

namespace {

// Runs on a thread of its own while the others go on. Once the temporary
// files are seen to (none is then being created or committed, and each is
// marked for deletion), the process is ended at once, with the status a
// Ctrl+C gives. Not ExitProcess, nor returning to the default handler that
// calls it: that stops the other threads wherever they are and then runs
// the runtime's and the DLLs' shutdown code, which waits forever for a lock
// a stopped thread held (the heap's, a stream's, a condition variable's).
BOOL WINAPI remove_on_console_event(DWORD /*event*/)
{
    remove_pending_files();
    ::TerminateProcess(::GetCurrentProcess(),
                       static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    return TRUE;
}

}  // namespace

void prepare_for_interrupts() noexcept
{
    ::SetConsoleCtrlHandler(remove_on_console_event, TRUE);
}

}  // namespace facetab

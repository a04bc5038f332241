#include <windows.h>
#include <tlhelp32.h>

#include "cli/console/interrupts.hpp"
#include "platform/files/pending_file.hpp"

namespace facetab {

namespace {

constexpr UINT interrupted = static_cast<UINT>(STATUS_CONTROL_C_EXIT);

// Ends every other thread of the process and waits (a few seconds at most)
// until each is gone. The threads are listed before the first is ended and
// nothing after that touches the heap or any lock a thread may have held
// when it was stopped: only system calls on the handles listed, which live
// in an array on this stack. A thread started after the list was taken is
// left to TerminateProcess.
void end_other_threads() noexcept
{
    constexpr DWORD most = 1024;
    HANDLE threads[most];
    DWORD count = 0;
    const DWORD process = ::GetCurrentProcessId();
    const DWORD self = ::GetCurrentThreadId();
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return;
    }
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry);
         more != FALSE && count < most; more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) {
            continue;
        }
        const HANDLE thread =
            ::OpenThread(THREAD_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ThreadID);
        if (thread != nullptr) {
            threads[count++] = thread;
        }
    }
    ::CloseHandle(snapshot);
    for (DWORD i = 0; i < count; ++i) {
        ::TerminateThread(threads[i], interrupted);
    }
    const ULONGLONG deadline = ::GetTickCount64() + 5000;
    for (DWORD i = 0; i < count; ++i) {
        const ULONGLONG now = ::GetTickCount64();
        ::WaitForSingleObject(
            threads[i], now < deadline ? static_cast<DWORD>(deadline - now) : 0);
        ::CloseHandle(threads[i]);
    }
}

// Runs on a thread of its own while the others go on. Once the temporary
// files are seen to (none is then being created or committed, and each is
// marked for deletion), the process is ended at once, with the status a
// Ctrl+C gives. Not ExitProcess, nor returning to the default handler that
// calls it: that stops the other threads wherever they are and then runs
// the runtime's and the DLLs' shutdown code, which waits forever for a lock
// a stopped thread held (the heap's, a stream's, a condition variable's).
//
// The other threads are ended first, one by one, and waited for, so that
// TerminateProcess finds this thread alone and has nothing left to stop.
// Ending the process while its other threads still ran now and then left
// it hanging under Wine, this thread alone and stuck inside
// TerminateProcess, the temporary files' handles never closed (how often,
// before and since: doc/performance.md). On Windows it changes nothing but
// the order: TerminateThread and TerminateProcess alike run none of the
// threads' or the DLLs' code, and the exit status is this one's.
BOOL WINAPI remove_on_console_event(DWORD /*event*/)
{
    remove_pending_files();
    end_other_threads();
    ::TerminateProcess(::GetCurrentProcess(), interrupted);
    return TRUE;
}

}  // namespace

void prepare_for_interrupts() noexcept
{
    ::SetConsoleCtrlHandler(remove_on_console_event, TRUE);
}

}  // namespace facetab

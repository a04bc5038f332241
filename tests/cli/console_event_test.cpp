// Console events on Windows, end to end: Ctrl+C, Ctrl+Break or closing the
// console in the middle of a run ends it at once and leaves nothing but the
// maps and the CSVs that were complete, old or new. The event is delivered
// as the console delivers it (and as Wine turns SIGINT into it): a thread
// started in the process at the system's CtrlRoutine.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "cli_harness.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace facetab::testing;

// A small map: 40 marked brushes of one face each.
std::string small_map()
{
    std::string map = "{\n\"classname\" \"worldspawn\"\n";
    for (int brush = 0; brush < 40; ++brush) {
        map += "// brush " + std::to_string(brush) +
               "\n{\n( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) base/floor 0 0 0 1 1 0 4 0\n}\n";
    }
    return map + "}\n";
}

// A map of about 30 MB, which is read in chunks and converted on the pool.
std::string large_map()
{
    std::string brush;
    for (int i = 0; i < 1000; ++i) {
        brush += "// brush " + std::to_string(i) +
                 "\n{\n( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) base/floor 0 0 0 1 1 0 4 0\n"
                 "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) base/wall 8 -4 0 1 1 1 0 0\n}\n";
    }
    std::string map = "{\n\"classname\" \"worldspawn\"\n";
    while (map.size() < (30u << 20)) {
        map += brush;
    }
    return map + "}\n";
}

bool temporary_file_in(const fs::path& dir)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((dir / L".facetab-*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::FindClose(search);
    return true;
}

// facetab started in `dir` with its output on NUL, and ended by a console
// event once a temporary CSV exists.
class InterruptedRun {
public:
    InterruptedRun(const fs::path& dir, const std::string& argument)
    {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        null_ = ::CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = null_;
        startup.hStdOutput = null_;
        startup.hStdError = null_;
        std::string command = "facetab \"" + argument + "\"";
        const std::string cwd = dir.string();
        started_ = ::CreateProcessA(FACETAB_EXE, command.data(), nullptr, nullptr,
                                    TRUE, 0, nullptr, cwd.c_str(), &startup,
                                    &process_) != 0;
    }
    InterruptedRun(const InterruptedRun&) = delete;
    InterruptedRun& operator=(const InterruptedRun&) = delete;
    ~InterruptedRun()
    {
        if (started_) {
            if (::WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) {
                ::TerminateProcess(process_.hProcess, 1);
                ::WaitForSingleObject(process_.hProcess, INFINITE);
            }
            ::CloseHandle(process_.hThread);
            ::CloseHandle(process_.hProcess);
        }
        ::CloseHandle(null_);
    }

    bool started() const { return started_; }

    // Waits until a temporary file shows in `dir` and sends `event`; false
    // when the run ended first.
    bool interrupt_while_writing(const fs::path& dir, DWORD event)
    {
        while (!temporary_file_in(dir)) {
            if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0) {
                return false;
            }
        }
        const auto routine =
            reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(
                ::GetProcAddress(::GetModuleHandleA("kernelbase.dll"), "CtrlRoutine")));
        const HANDLE thread = ::CreateRemoteThread(
            process_.hProcess, nullptr, 0, routine,
            reinterpret_cast<void*>(static_cast<ULONG_PTR>(event)), 0, nullptr);
        if (thread == nullptr) {
            return false;  // the process has just ended
        }
        ::CloseHandle(thread);
        return true;
    }

    // The exit status, or -1 when the process has not ended within a
    // minute: it hangs.
    long long wait()
    {
        if (::WaitForSingleObject(process_.hProcess, 60000) != WAIT_OBJECT_0) {
            return -1;
        }
        DWORD status = 0;
        ::GetExitCodeProcess(process_.hProcess, &status);
        return status;
    }

private:
    HANDLE null_ = INVALID_HANDLE_VALUE;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

bool can_send_console_events()
{
    return ::GetProcAddress(::GetModuleHandleA("kernelbase.dll"), "CtrlRoutine") !=
           nullptr;
}

struct ConsoleEventCase {
    const char* name;
    DWORD event;
    bool old_csvs;   // every map has an old CSV, which the run replaces
    bool one_large;  // one large map instead of many small ones
};

void PrintTo(const ConsoleEventCase& c, std::ostream* out) { *out << c.name; }

std::string case_name(const ::testing::TestParamInfo<ConsoleEventCase>& param)
{
    return param.param.name;
}

class ConsoleEvent : public ::testing::TestWithParam<ConsoleEventCase> {};

// Every temporary file is gone, every CSV is either the old one or a
// complete new one, and the process ended with the status of an interrupt
// without hanging. A run that ends before the event arrives is tried
// again, a few times.
TEST_P(ConsoleEvent, EndsTheRunAndLeavesNothingBehind)
{
    if (!can_send_console_events()) {
        GTEST_SKIP() << "this system exports no CtrlRoutine to deliver console events with";
    }
    const ConsoleEventCase& c = GetParam();
    const std::string map = c.one_large ? large_map() : small_map();
    const int maps = c.one_large ? 1 : 300;
    const std::string old_csv = "old\r\n";
    std::string new_csv;
    {
        TempDir dir;
        write_file(dir / "m.map", map);
        ASSERT_EQ(0, facetab_in(dir, {"m.map"}).status);
        new_csv = read_file(dir / "m.csv");
    }
    bool interrupted = false;
    for (int attempt = 0; attempt < 5 && !interrupted; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        TempDir dir;
        for (int i = 0; i < maps; ++i) {
            write_file(dir / ("m" + std::to_string(i) + ".map"), map);
            if (c.old_csvs) {
                write_file(dir / ("m" + std::to_string(i) + ".csv"), old_csv);
            }
        }
        long long status = 0;
        {
            InterruptedRun run(dir.path(), c.one_large ? "m0.map" : "*.map");
            ASSERT_TRUE(run.started());
            interrupted = run.interrupt_while_writing(dir.path(), c.event);
            status = run.wait();
        }
        ASSERT_NE(-1, status) << "the run did not end";
        if (interrupted) {
            EXPECT_EQ(static_cast<long long>(STATUS_CONTROL_C_EXIT), status);
        }
        int csvs = 0;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(0u, name.rfind("m", 0)) << "left behind: " << name;
            if (entry.path().extension() == ".csv") {
                ++csvs;
                const std::string csv = read_file(entry.path());
                EXPECT_TRUE(csv == new_csv || (c.old_csvs && csv == old_csv)) << name;
            }
        }
        EXPECT_GE(csvs, c.old_csvs ? maps : 0);
    }
    EXPECT_TRUE(interrupted) << "every run ended before the event could be sent";
}

INSTANTIATE_TEST_SUITE_P(
    Events, ConsoleEvent,
    ::testing::Values(
        ConsoleEventCase{"CtrlC", CTRL_C_EVENT, false, false},
        ConsoleEventCase{"CtrlCOverOldCsvs", CTRL_C_EVENT, true, false},
        ConsoleEventCase{"CtrlBreakOverOldCsvs", CTRL_BREAK_EVENT, true, false},
        ConsoleEventCase{"CloseOverOldCsvs", CTRL_CLOSE_EVENT, true, false},
        ConsoleEventCase{"CtrlCInALargeMap", CTRL_C_EVENT, false, true},
        ConsoleEventCase{"CtrlCInALargeMapOverItsOldCsv", CTRL_C_EVENT, true, true}),
    case_name);

}  // namespace

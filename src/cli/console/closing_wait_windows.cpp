/*
 * Collects the state of the console and the standard handles, and blocks on standard input only if
 * waits_before_closing agrees.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "cli/console/closing_wait.hpp"
#include "cli/console/console.hpp"
#include "cli/console/console_text.hpp"

namespace facetab {

namespace {

bool on_console(DWORD which) noexcept
{
    DWORD mode = 0;
    const HANDLE handle = ::GetStdHandle(which);
    // GetConsoleMode fails on files and pipes, so its success is what tells a console.
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           ::GetConsoleMode(handle, &mode) != 0;
}

ConsoleState console_state() noexcept
{
    ConsoleState state;
    // The count is returned even when the list does not fit.
    DWORD first = 0;
    state.console_processes = ::GetConsoleProcessList(&first, 1);
    state.input_redirected = !on_console(STD_INPUT_HANDLE);
    state.output_redirected = !on_console(STD_OUTPUT_HANDLE);
    state.ci = std::getenv("CI") != nullptr;
    return state;
}

}  // namespace

void wait_before_closing() noexcept
{
    if (!waits_before_closing(console_state())) {
        return;
    }
    print_text(stdout, "Press Enter to close this window.\n");
    flush_standard_output();
    // Discards the rest of the typed line; the EOF test keeps an ended input from looping forever.
    for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
    }
}

}  // namespace facetab

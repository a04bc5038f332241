// A console window that stays to be read. Started from Explorer (a
// double-click, or maps dropped on facetab.exe), the program gets a
// console made for it alone, which would close the moment it ends, before
// anyone could read "File processing complete", a note or an error. Then,
// and only then, it waits for Enter after its last message.
#pragma once

namespace facetab {

// What the wait is decided on.
struct ConsoleState {
    // The processes attached to the console, as GetConsoleProcessList
    // counts them: 1 when the console was made for this process alone, 2
    // or more when it belongs to a shell (cmd, PowerShell, Windows
    // Terminal), 0 when there is no console.
    unsigned long console_processes = 0;
    bool input_redirected = false;   // standard input is no console
    bool output_redirected = false;  // standard output is no console
    bool ci = false;                 // the CI environment variable is set
};

// Waits only in a console of its own, with standard input and standard
// output both on it, and never under CI.
inline bool waits_before_closing(const ConsoleState& state) noexcept
{
    return state.console_processes == 1 && !state.input_redirected &&
           !state.output_redirected && !state.ci;
}

// Where waits_before_closing says so for this process, prints "Press
// Enter to close this window." and waits for a line (or the end of the
// input). Never waits on POSIX systems, where a terminal outlives the
// program.
void wait_before_closing() noexcept;

}  // namespace facetab

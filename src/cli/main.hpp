// The whole run of the tool, as the platform's entry point hands it the
// command line in UTF-8 (main_posix.cpp, main_windows.cpp).
#pragma once

namespace facetab {

// The run, and then, in a console window of its own, the wait for Enter
// that keeps its messages on the screen. Returns the exit status.
int start(int argc, char* argv[]);

}  // namespace facetab

// When the console window waits for Enter before it closes: only in a
// console made for the program alone, with nothing redirected, outside CI.
#include <gtest/gtest.h>

#include "cli/console/closing_wait.hpp"

namespace {

using facetab::ConsoleState;

struct WaitCase {
    const char* how_started;
    ConsoleState state;
    bool waits;
};

TEST(ClosingWait, WaitsOnlyInAConsoleOfItsOwn)
{
    const WaitCase cases[] = {
        {"double-click or drop in Explorer", {1, false, false, false}, true},
        {"from cmd or PowerShell", {2, false, false, false}, false},
        {"from a batch file under Windows Terminal", {3, false, false, false}, false},
        {"without a console", {0, false, false, false}, false},
        {"own console, input redirected", {1, true, false, false}, false},
        {"own console, output redirected", {1, false, true, false}, false},
        {"own console, both redirected", {1, true, true, false}, false},
        {"own console under CI", {1, false, false, true}, false},
        {"from a shell under CI, redirected", {2, true, true, true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how_started);
        EXPECT_EQ(c.waits, facetab::waits_before_closing(c.state));
    }
}

}  // namespace

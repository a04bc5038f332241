/*
 * Makes the wait a no-op, so that callers need no platform check.
 */
#include "cli/console/closing_wait.hpp"

namespace facetab {

void wait_before_closing() noexcept {}

}  // namespace facetab

// How the process meets what may stop it in the middle of a conversion:
// an interrupt (SIGINT, SIGTERM, SIGHUP; console events on Windows)
// removes the temporary file of the CSV being written before the process
// ends as it would have, and a write past the file size limit fails with
// EFBIG instead of ending the process (SIGXFSZ is ignored).
#pragma once

namespace facetab {

void prepare_for_interrupts() noexcept;

}  // namespace facetab

// How the process meets what may stop it in the middle of a conversion:
// an interrupt (SIGINT, SIGTERM, SIGHUP, SIGQUIT; console events on
// Windows) removes the temporary files of the CSVs being written before
// the process ends as it would have; a write past the file size limit
// fails with EFBIG instead of ending the process (SIGXFSZ is ignored); and
// a write to a standard output that no one reads any more fails with EPIPE
// (SIGPIPE is ignored), which ends the run (console.hpp).
#pragma once

namespace facetab {

void prepare_for_interrupts() noexcept;

}  // namespace facetab

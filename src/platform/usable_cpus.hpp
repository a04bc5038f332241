// How many processors this process may run on.
#pragma once

namespace facetab {

// The processors in the process's affinity mask where the system keeps
// one (so that taskset and job objects are obeyed), else all the hardware
// has; at least 1.
unsigned usable_cpus() noexcept;

}  // namespace facetab

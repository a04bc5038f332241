/*
 * Counts the processors of the affinity mask on Linux, else the hardware's.
 */
#include <sched.h>

#include <thread>

#include "platform/usable_cpus.hpp"

namespace facetab {

unsigned usable_cpus() noexcept
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
#endif
    // Reached off Linux, or where sched_getaffinity fails; 0 here means it cannot be told.
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 1 : hardware;
}

}  // namespace facetab

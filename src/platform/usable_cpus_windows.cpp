/*
 * Counts the bits set in the process's affinity mask, or asks the standard library when there is
 * no mask to count.
 */
#include <windows.h>

#include <bitset>
#include <thread>

#include "platform/usable_cpus.hpp"

namespace facetab {

unsigned usable_cpus() noexcept
{
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    // An empty mask would count as no processors, so it falls through to the hardware count.
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process_mask,
                                 &system_mask) != 0 &&
        process_mask != 0) {
        return static_cast<unsigned>(std::bitset<sizeof(DWORD_PTR) * 8>(
                                         static_cast<unsigned long long>(process_mask))
                                         .count());
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 1 : hardware;
}

}  // namespace facetab

// What the platforms' output files share: unpredictable temporary names,
// and the table of temporary files an interrupt removes.
#pragma once

#include <cstddef>
#include <string>

namespace facetab {

// A fresh, unpredictable name for a temporary file in the directory of
// `target` (".facetab-" and 16 random hex digits and ".tmp"): short, so
// that it fits wherever the target's own name fits, and hidden.
std::string temporary_name(const std::string& target);

// The temporary files that must not outlive an interrupt. The table is
// fixed, so that a signal or console handler can walk it without a lock
// or an allocation.
inline constexpr std::size_t cleanup_slots = 64;
inline constexpr std::size_t cleanup_path_limit = 4096;

// Enters `path`; returns its slot, or -1 when the table is full or the
// path too long (the file is then not removed on an interrupt).
int remember_for_cleanup(const std::string& path) noexcept;
// Takes the slot out again; -1 is passed over.
void forget_for_cleanup(int slot) noexcept;
// The path in `slot` when the slot is in use, else null. Safe in a
// signal handler.
const char* cleanup_path(std::size_t slot) noexcept;

}  // namespace facetab

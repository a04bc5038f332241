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

// Takes a slot for one temporary file, waiting while every slot is taken
// (each is given back once its file is renamed or removed, so no file
// ever goes unlisted). The slot lists no path yet.
int reserve_cleanup_slot() noexcept;
// Lists `path` in a reserved slot, in place of what it listed before
// (an empty path lists nothing); false, listing nothing, when the path is
// too long for the table. The path is complete before a handler can see
// it.
bool list_for_cleanup(int slot, const std::string& path) noexcept;
// Reserves a slot and lists `path` in it; -1 when the path is too long.
int remember_for_cleanup(const std::string& path) noexcept;
// Gives the slot back; -1 is passed over.
void forget_for_cleanup(int slot) noexcept;
// The path in `slot` when the slot lists one, else null. Safe in a
// signal handler.
const char* cleanup_path(std::size_t slot) noexcept;

// Giving a file a temporary name (creating it under the name, or linking
// an unnamed file to it) and listing that name is one step, between
// begin_naming and end_naming, that a handler never sees half done: it
// calls stop_naming, waits while naming_under_way, and only then removes
// what the table lists. A thread must not take the handler in the middle
// of its own step (POSIX: it blocks signals during the step).
//
// False once stop_naming was called: the process is ending, and nothing
// may be named any more (end_naming is then not called).
bool begin_naming() noexcept;
void end_naming() noexcept;
// For the handler: no naming step begins after this.
void stop_naming() noexcept;
// For the handler: true while a step that began before stop_naming is
// not done.
bool naming_under_way() noexcept;
// True once stop_naming was called: a handler is removing the temporary
// files, and the process is about to end.
bool naming_stopped() noexcept;

}  // namespace facetab

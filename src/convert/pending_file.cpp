/*
 * Makes temporary names and keeps one process-wide table of the paths still to be removed.
 * Entering a path yields a slot number, which the caller keeps and hands back once the file is
 * renamed or deleted. Changes to the table take the mutex; lookups rely on the atomic flag alone.
 */
#include "pending_file.hpp"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>

namespace facetab {

namespace {

struct CleanupSlot {
    std::atomic<bool> used{false};
    char path[cleanup_path_limit] = {};
};
CleanupSlot cleanup_table[cleanup_slots];
std::mutex cleanup_mutex;  // between threads that enter and take out files
static_assert(std::atomic<bool>::is_always_lock_free, "read in signal handlers");

}  // namespace

std::string temporary_name(const std::string& target)
{
    // The separator stays in the prefix, and ':' counts as one: "C:a.csv" gives a name starting
    // with "C:".
    const auto slash = target.find_last_of("/\\:");
    std::string name = slash == std::string::npos ? std::string()
                                                  : target.substr(0, slash + 1);
    // One generator per thread, so drawing needs no lock.
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::uint64_t bits = random();
    static constexpr char hex[] = "0123456789abcdef";
    name += ".facetab-";
    for (int shift = 60; shift >= 0; shift -= 4) {
        name += hex[(bits >> shift) & 0xf];
    }
    name += ".tmp";
    return name;
}

int remember_for_cleanup(const std::string& path) noexcept
{
    // A path of 4095 characters is the longest that fits with its terminator.
    if (path.size() >= cleanup_path_limit) {
        return -1;
    }
    const std::lock_guard<std::mutex> lock(cleanup_mutex);
    for (std::size_t slot = 0; slot < cleanup_slots; ++slot) {
        CleanupSlot& entry = cleanup_table[slot];
        // Relaxed is enough here: the flag changes only under the mutex.
        if (!entry.used.load(std::memory_order_relaxed)) {
            // The path is complete before a handler can see the slot in use.
            std::memcpy(entry.path, path.c_str(), path.size() + 1);
            entry.used.store(true, std::memory_order_release);
            return static_cast<int>(slot);
        }
    }
    return -1;
}

void forget_for_cleanup(int slot) noexcept
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= cleanup_slots) {
        return;
    }
    const std::lock_guard<std::mutex> lock(cleanup_mutex);
    cleanup_table[slot].used.store(false, std::memory_order_release);
}

const char* cleanup_path(std::size_t slot) noexcept
{
    if (slot >= cleanup_slots) {
        return nullptr;
    }
    const CleanupSlot& entry = cleanup_table[slot];
    // Acquire pairs with the release store on entry, making the copied path visible.
    return entry.used.load(std::memory_order_acquire) ? entry.path : nullptr;
}

}  // namespace facetab

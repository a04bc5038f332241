#include "platform/files/cleanup_table.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

namespace facetab {

namespace {

struct CleanupSlot {
    std::atomic<bool> taken{false};   // reserved by a file
    std::atomic<bool> listed{false};  // `path` names the file; read by handlers
    char path[cleanup_path_limit] = {};
};
CleanupSlot cleanup_table[cleanup_slots];
// For a thread that waits for a slot to be given back.
std::mutex cleanup_mutex;
std::condition_variable slot_given_back;
static_assert(std::atomic<bool>::is_always_lock_free, "read in signal handlers");

// Takes a free slot; -1 when every one is taken.
int take_free_slot() noexcept
{
    for (std::size_t slot = 0; slot < cleanup_slots; ++slot) {
        if (!cleanup_table[slot].taken.exchange(true, std::memory_order_acquire)) {
            return static_cast<int>(slot);
        }
    }
    return -1;
}

bool any_free_slot() noexcept
{
    for (const CleanupSlot& slot : cleanup_table) {
        if (!slot.taken.load(std::memory_order_relaxed)) {
            return true;
        }
    }
    return false;
}

// Waits until a slot may have been given back. The waiting is not worth
// ending the program for: where the lock cannot be had (std::system_error),
// the table is looked at again after a moment instead, and a slot whose
// notice was missed is found within the timeout anyway.
void wait_for_a_slot() noexcept
{
    constexpr auto timeout = std::chrono::milliseconds(10);
    try {
        std::unique_lock<std::mutex> lock(cleanup_mutex);
        slot_given_back.wait_for(lock, timeout, [] { return any_free_slot(); });
    } catch (const std::system_error&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Naming steps under way, and whether a handler has stopped new ones.
std::atomic<int> naming_steps{0};
std::atomic<bool> naming_stop{false};
static_assert(std::atomic<int>::is_always_lock_free, "read in signal handlers");

}  // namespace

std::string temporary_name(const std::string& target)
{
    const auto slash = target.find_last_of("/\\:");
    std::string name = slash == std::string::npos ? std::string()
                                                  : target.substr(0, slash + 1);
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

int reserve_cleanup_slot() noexcept
{
    for (;;) {
        const int slot = take_free_slot();
        if (slot >= 0) {
            return slot;
        }
        wait_for_a_slot();
    }
}

bool list_for_cleanup(int slot, const std::string& path) noexcept
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= cleanup_slots) {
        return false;
    }
    CleanupSlot& entry = cleanup_table[slot];
    entry.listed.store(false, std::memory_order_release);
    if (path.empty() || path.size() >= cleanup_path_limit) {
        return path.empty();
    }
    // The path is complete before a handler can see the slot listed.
    std::memcpy(entry.path, path.c_str(), path.size() + 1);
    entry.listed.store(true, std::memory_order_release);
    return true;
}

int remember_for_cleanup(const std::string& path) noexcept
{
    if (path.size() >= cleanup_path_limit) {
        return -1;
    }
    const int slot = reserve_cleanup_slot();
    list_for_cleanup(slot, path);
    return slot;
}

void forget_for_cleanup(int slot) noexcept
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= cleanup_slots) {
        return;
    }
    cleanup_table[slot].listed.store(false, std::memory_order_release);
    cleanup_table[slot].taken.store(false, std::memory_order_release);
    // Through the lock, so that a waiter that found no free slot is waiting
    // by now and hears it; without the lock it finds the slot on its
    // timeout.
    try {
        const std::lock_guard<std::mutex> lock(cleanup_mutex);
    } catch (const std::system_error&) {
    }
    slot_given_back.notify_one();
}

const char* cleanup_path(std::size_t slot) noexcept
{
    if (slot >= cleanup_slots) {
        return nullptr;
    }
    const CleanupSlot& entry = cleanup_table[slot];
    return entry.listed.load(std::memory_order_acquire) ? entry.path : nullptr;
}

// Sequentially consistent, the pair of a step's count and the handler's
// stop: either the step sees the stop, or the handler sees the step and
// waits for it.
bool begin_naming() noexcept
{
    naming_steps.fetch_add(1);
    if (naming_stop.load()) {
        naming_steps.fetch_sub(1);
        return false;
    }
    return true;
}

void end_naming() noexcept { naming_steps.fetch_sub(1); }

void stop_naming() noexcept { naming_stop.store(true); }

bool naming_under_way() noexcept { return naming_steps.load() != 0; }

bool naming_stopped() noexcept { return naming_stop.load(); }

}  // namespace facetab

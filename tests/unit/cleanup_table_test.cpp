// The table of temporary files that an interrupt removes.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/files/cleanup_table.hpp"

namespace {

// Every temporary file is listed for the handlers: when all slots are
// taken, the next file waits for one to be given back instead of going
// unlisted.
TEST(CleanupTable, FullTableMakesTheNextFileWaitForASlot)
{
    std::vector<int> slots;
    for (std::size_t i = 0; i < facetab::cleanup_slots; ++i) {
        slots.push_back(facetab::remember_for_cleanup("held-" + std::to_string(i)));
        ASSERT_GE(slots.back(), 0);
    }
    for (int round = 0; round < 20; ++round) {
        const int given_back = slots[static_cast<std::size_t>(round)];
        std::thread giver([given_back] { facetab::forget_for_cleanup(given_back); });
        const int slot = facetab::remember_for_cleanup("next");
        giver.join();
        ASSERT_EQ(given_back, slot);
        EXPECT_STREQ("next", facetab::cleanup_path(static_cast<std::size_t>(slot)));
    }
    for (const int slot : slots) {
        facetab::forget_for_cleanup(slot);
    }
    for (std::size_t slot = 0; slot < facetab::cleanup_slots; ++slot) {
        EXPECT_EQ(nullptr, facetab::cleanup_path(slot));
    }
}

}  // namespace

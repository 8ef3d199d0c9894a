// The growing entry block of the directory readers: entries survive every growth and are handed over whole, and
// a growth past a 32-bit count or MAX_BLOCK_SIZE is refused with the entries kept.
#include <gtest/gtest.h>

#include "growing_array.h"

namespace {

TEST(growing_array, entries_survive_every_growth_and_are_handed_over_whole) {
    growing_array<uint32_t> a(3);
    for (uint32_t i = 0; i < 1000; i++) ASSERT_TRUE(a.push(7 * i + 1));
    EXPECT_EQ(a.count(), 1000u);
    uint32_t count = 0;
    uint32_t* items = a.release(&count);
    ASSERT_EQ(count, 1000u);
    for (uint32_t i = 0; i < count; i++) ASSERT_EQ(items[i], 7 * i + 1) << i;
    heap_free(items);
    // Empty again, and nothing to hand over.
    EXPECT_EQ(a.count(), 0u);
    EXPECT_EQ(a.release(&count), nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(growing_array, a_growth_past_a_block_or_a_count_is_refused_and_keeps_the_entries) {
    growing_array<uint64_t> a(1);
    ASSERT_TRUE(a.push(5));
    EXPECT_FALSE(a.reserve(MAX_BLOCK_SIZE / sizeof(uint64_t)));  // a block of 2^31 bytes
    EXPECT_FALSE(a.reserve(UINT32_MAX));                         // 2^32 entries
    EXPECT_FALSE(a.reserve(UINT64_MAX));                         // a count that would wrap to 0
    EXPECT_TRUE(a.reserve(0));
    ASSERT_TRUE(a.push(6));
    uint32_t count = 0;
    uint64_t* items = a.release(&count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(items[0], 5u);
    EXPECT_EQ(items[1], 6u);
    heap_free(items);
}

}  // namespace

// The process heap and the thread-local slots of the Win32 subset layer.
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "win32_layer.h"

static bool all_zero(const void* p, size_t from, size_t to) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = from; i < to; ++i)
        if (b[i]) return false;
    return true;
}

TEST(platform_heap, zero_filled_allocation) {
    HANDLE heap = GetProcessHeap();
    EXPECT_NE(heap, nullptr);
    // Dirty some memory first so that a recycled block would show.
    std::vector<void*> dirty;
    for (int i = 0; i < 16; ++i) {
        void* p = malloc(4000);
        memset(p, 0xAB, 4000);
        dirty.push_back(p);
    }
    for (void* p : dirty) free(p);
    void* block = HeapAlloc(heap, HEAP_ZERO_MEMORY, 4000);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(all_zero(block, 0, 4000));
    EXPECT_TRUE(HeapFree(heap, 0, block));
}

TEST(platform_heap, zero_size_gives_distinct_blocks) {
    void* a = HeapAlloc(GetProcessHeap(), 0, 0);
    void* b = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    free(a);  // a host frees every block with free()
    HeapFree(GetProcessHeap(), 0, b);
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, nullptr));
}

TEST(platform_heap, realloc_zero_fills_the_new_part) {
    HANDLE heap = GetProcessHeap();
    unsigned char* p = static_cast<unsigned char*>(HeapAlloc(heap, 0, 10));
    ASSERT_NE(p, nullptr);
    memset(p, 0x11, 10);
    p = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 100000));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0x11);
    EXPECT_TRUE(all_zero(p, 10, 100000));

    // Shrink a dirty block, then grow it again: the part beyond the small size must come back zero.
    memset(p, 0xFF, 100000);
    p = static_cast<unsigned char*>(HeapReAlloc(heap, 0, p, 10));
    ASSERT_NE(p, nullptr);
    p = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 200));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0xFF);
    EXPECT_TRUE(all_zero(p, 10, 200));

    // In place only: a block that would have to move is refused and stays valid.
    EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 1u << 24), nullptr);
    EXPECT_EQ(p[0], 0xFF);
    EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 100), p);
    HeapFree(heap, 0, p);

    EXPECT_EQ(HeapReAlloc(heap, 0, nullptr, 10), nullptr);
}

// Thread-local slots: a value per thread, null until set; a slot given back takes no value.
TEST(platform_tls, a_slot_holds_one_value_per_thread) {
    const DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    int here = 0;
    SetLastError(ERROR_INVALID_PARAMETER);
    EXPECT_EQ(TlsGetValue(slot), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    EXPECT_TRUE(TlsSetValue(slot, &here));
    EXPECT_EQ(TlsGetValue(slot), &here);
    void* seen_elsewhere = &here;
    std::thread([&] { seen_elsewhere = TlsGetValue(slot); }).join();
    EXPECT_EQ(seen_elsewhere, nullptr);
    EXPECT_TRUE(TlsFree(slot));
    EXPECT_FALSE(TlsSetValue(slot, &here));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(TlsFree(slot));
}

// Entries gathered while a directory is walked, for directories whose records cannot be counted before they are
// read (a chain of records, a scan for record heads, a tree of chunks).
//
// The block doubles as it fills, so growing it costs time in proportion to the entries, not to their square.
// The count stays within 32 bits and the block within MAX_BLOCK_SIZE: a growth past either is refused, and the
// directory reader answers ERR_NO_MEMORY.
#pragma once

#include <cstdint>
#include <cstring>

#include "checked.h"

template <class T>
class growing_array {
public:
    // first_capacity: the entries the first block holds (at least 1).
    explicit growing_array(uint32_t first_capacity) : first_capacity_(first_capacity ? first_capacity : 1) {}
    ~growing_array() { heap_free(items_); }
    growing_array(const growing_array&) = delete;
    growing_array& operator=(const growing_array&) = delete;

    // Room for `more` entries after those held: the block doubles, from first_capacity, until they fit. False
    // when it cannot grow that far; the entries held stay.
    bool reserve(uint64_t more) {
        // count_ <= capacity_ holds.
        if (more <= capacity_ - count_) return true;
        if (more > UINT32_MAX - count_) return false;
        const uint64_t wanted = count_ + more;
        // Below 2^33: wanted is at most 2^32 - 1 and each step at most doubles a value below it.
        uint64_t grown = capacity_ ? 2 * (uint64_t)capacity_ : first_capacity_;
        while (grown < wanted) grown *= 2;
        auto* bigger = (T*)heap_alloc_array(grown, sizeof(T));
        if (!bigger) return false;
        if (count_) memcpy(bigger, items_, (size_t)count_ * sizeof(T));
        heap_free(items_);
        items_ = bigger;
        capacity_ = (uint32_t)grown;  // the block of grown entries fits in MAX_BLOCK_SIZE
        return true;
    }
    bool push(const T& item) {
        if (!reserve(1)) return false;
        items_[count_++] = item;
        return true;
    }
    uint32_t count() const { return count_; }
    // Hands the block (heap_free frees it; null when nothing was pushed) and its count over and starts empty.
    T* release(uint32_t* count) {
        T* items = items_;
        *count = count_;
        items_ = nullptr;
        count_ = capacity_ = 0;
        return items;
    }

private:
    T* items_ = nullptr;
    uint32_t count_ = 0, capacity_ = 0;
    uint32_t first_capacity_;
};

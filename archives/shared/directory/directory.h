// Reading an archive directory in two passes: every record is judged before any entry block is allocated.
//
// A directory's first bytes say how many records follow, and any file may start with bytes that promise
// millions. Allocating the entries first would refuse such a file for want of memory (ERR_NO_MEMORY), and a
// host that asks every plug-in about every file would hear "out of memory" for files that are simply not
// archives. So the first pass reads every record into one scratch entry and judges the whole directory; only
// a directory that passes gets its block, and the second pass fills it under the same rules. Should the file
// change in between, the second pass or its count differs and the archive is refused.
#pragma once

#include <cstdint>

#include "checked.h"
#include "plugin_api.h"

// pass(entry_at, &count) runs one pass over the directory, positioning the stream itself: it fills
// entry_at(0), entry_at(1), ... in member order, sets count to the members it found, and answers whether the
// directory keeps every rule. On ERR_OK *entries_out is a heap block of *count_out entries (zero-filled where
// the pass wrote nothing); ERR_NOT_SUPPORTED for a broken rule, ERR_NO_MEMORY only for a directory that passed.
template <class Entry, class Pass>
ERRCODE judge_then_fill(Pass&& pass, Entry** entries_out, uint32_t* count_out) {
    Entry scratch{};
    uint32_t count = 0;
    if (!pass([&](uint32_t) -> Entry& { return scratch; }, &count)) return ERR_NOT_SUPPORTED;
    auto* entries = (Entry*)heap_alloc_array(count, sizeof(Entry));
    if (!entries) return ERR_NO_MEMORY;
    uint32_t count_again = 0;
    // A file that changed may bring more records than the block holds: those go to the scratch entry.
    if (!pass([&](uint32_t i) -> Entry& { return i < count ? entries[i] : scratch; }, &count_again) ||
        count_again != count) {
        heap_free(entries);
        return ERR_NOT_SUPPORTED;
    }
    *entries_out = entries;
    *count_out = count;
    return ERR_OK;
}

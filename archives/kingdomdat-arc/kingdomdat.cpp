// Kingdom DAT archives: CT, CF and CB picture records (cl_records.cpp) back to back, without a directory.
//
//   0        a record
//   end      the next record, or stretches of other bytes before it; the last record ends the window
//
// The records are found by walking the window with the rules of the record checks (as with an end pointer,
// so more may follow). Where no record starts, the walk looks for the next "C" followed by a capital letter among the 2047
// bytes after the place; the bytes skipped belong to no member. An empty window is an archive without members.
//
// Members are written as <archive>-00001 and so on, with the extension of the record (".CLT", ".CLF", ".CLB"),
// none for a record that does not stand as a picture on its own.
//
// Refusals (ERR_NOT_SUPPORTED): no record at offset 0, no "C" and capital letter within reach of a place where
// no record starts, a record that runs past the window. ERR_NO_MEMORY.
#include <cstring>

#include "cl_member.h"
#include "frames.h"
#include "growing_array.h"
#include "le_loads.h"

namespace {

constexpr uint32_t RESYNC_REACH = 2048;  // the bytes looked at from a place where no record starts
constexpr uint32_t CACHE_SIZE = 0x10000;

struct kingdom_entry {
    uint32_t offset;
    uint32_t size;
};

// The window's bytes for the walk, read ahead in large pieces: the walk looks at every place it passes, and a
// fresh seek of the stream costs a buffer fill each time.
struct walk_cache {
    bytestream& s;
    uint64_t window;
    BYTE* buf;
    uint64_t start = 0;
    uint32_t length = 0;

    bool holds(uint64_t pos, uint32_t n) const { return pos >= start && pos + n <= start + length; }
    // The n bytes from pos (pos + n within the window, n <= RESYNC_REACH).
    const BYTE* at(uint64_t pos, uint32_t n) {
        if (!holds(pos, n)) {
            start = pos;
            length = (uint32_t)(window - pos < CACHE_SIZE ? window - pos : CACHE_SIZE);
            s.seek(pos, SEEK_FROM_START);
            const uint32_t got = s.read(buf, length);
            if (got < length) memset(buf + got, 0, length - got);
        }
        return buf + (pos - start);
    }
    uint32_t u32_at(uint64_t pos) {
        if (holds(pos, 4)) return load_u32le(buf + (pos - start));
        // Far ahead (a CT mask length): one read, leaving the walk's bytes where they are.
        s.seek(pos, SEEK_FROM_START);
        return s.read_u32le();
    }
};

// The record that starts at p, judged by the rules of the record checks (more may follow it); its end through
// *end.
bool record_at(walk_cache& cache, uint32_t p, uint32_t* end) {
    if (cache.window - p <= CL_RECORD_HEAD) return false;
    const BYTE* head = cache.at(p, CL_RECORD_HEAD);
    uint64_t record_end = 0;
    switch (judge_record_head(head, p, cache.window, true, &record_end)) {
    case CL_CT: {
        BYTE ct_head[CL_RECORD_HEAD];
        memcpy(ct_head, head, CL_RECORD_HEAD);  // the mask length's read may move the cache
        const uint32_t m = cache.u32_at(p + ct_mask_length_offset(ct_head));
        if (!ct_record_end(ct_head, p, cache.window, m, true, &record_end)) return false;
        break;
    }
    case CL_CF: case CL_CB: break;
    default: return false;
    }
    *end = (uint32_t)record_end;
    return true;
}

ERRCODE read_kingdom_index(bytestream& s, kingdom_entry** entries_out, uint32_t* count_out) {
    const uint32_t window = s.size();
    BYTE* buf = heap_alloc(CACHE_SIZE);
    if (!buf) return ERR_NO_MEMORY;
    walk_cache cache{s, window, buf};
    growing_array<kingdom_entry> list(20);
    ERRCODE r = ERR_OK;
    uint32_t p = 0;
    while (p < window) {
        uint32_t end = 0;
        if (record_at(cache, p, &end)) {
            if (!list.push(kingdom_entry{p, end - p})) {
                r = ERR_NO_MEMORY;
                break;
            }
            p = end;  // at least 16 bytes on
            continue;
        }
        if (list.count() == 0) {
            r = ERR_NOT_SUPPORTED;
            break;
        }
        const uint32_t n = window - p < RESYNC_REACH ? window - p : RESYNC_REACH;
        const BYTE* bytes = cache.at(p, n);
        uint32_t i = 1;
        while (i + 1 < n && !(bytes[i] == 'C' && bytes[i + 1] >= 'A' && bytes[i + 1] <= 'Z')) i++;
        if (i + 1 >= n) {
            r = ERR_NOT_SUPPORTED;
            break;
        }
        p += i;
    }
    heap_free(buf);
    if (r == ERR_OK && p != window) r = ERR_NOT_SUPPORTED;
    if (r != ERR_OK) return r;
    *entries_out = list.release(count_out);
    return ERR_OK;
}

struct kingdomdat_format {
    using entry_type = kingdom_entry;
    static constexpr bool numbered = true;

    static ERRCODE read_index(bytestream& s, kingdom_entry** entries, uint32_t* count) {
        return read_kingdom_index(s, entries, count);
    }

    // Named by what the record's own bytes show, as ExtractOneFile finds it again.
    static const char* content_extension(bytestream& s, const kingdom_entry& e) {
        return cl_member_extension(sniff_cl_member(s, e.offset, e.size, cl2_pictures::not_looked_for));
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(kingdomdat_format)

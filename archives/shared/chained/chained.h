// Archives that are a chain of records, each followed by its data, ended by a zero u32 that is the archive's last
// four bytes; and the names their members get by content. Inline, so that the BMP reader is referenced from the
// plug-in's own code (only typesdat2-arc exports it).
#pragma once

#include <cstdint>
#include <cstring>

#include "checked.h"
#include "frames.h"
#include "gwd_check.h"
#include "sniff.h"

// The entry block and its count: a chained archive's index_type, the one record its read_index fills.
template <class Entry>
struct chain_index {
    Entry* entries = nullptr;
    uint32_t count = 0;
};

// A chain of minimal records can hold millions of entries: the block doubles as it fills, so growing it costs
// time in proportion to the entries, not to their square.
template <class Entry>
class growing_entries {
public:
    ~growing_entries() { heap_free(entries_); }
    bool push(const Entry& e) {
        if (count_ == capacity_) {
            const uint64_t wanted = capacity_ ? 2 * (uint64_t)capacity_ : 20;
            auto* grown = (Entry*)heap_alloc_array(wanted, sizeof(Entry));
            if (!grown) return false;
            if (count_) memcpy(grown, entries_, (size_t)count_ * sizeof(Entry));
            heap_free(entries_);
            entries_ = grown;
            capacity_ = (uint32_t)wanted;
        }
        entries_[count_++] = e;
        return true;
    }
    uint32_t count() const { return count_; }
    // Hands the block over.
    void release_to(chain_index<Entry>& index) {
        index.entries = entries_;
        index.count = count_;
        entries_ = nullptr;
        count_ = capacity_ = 0;
    }

private:
    Entry* entries_ = nullptr;
    uint32_t count_ = 0, capacity_ = 0;
};

// Walks the chain of a window longer than smallest_window: while more than 4 bytes remain, record(pos, remaining,
// entry) checks the record at pos and answers its whole length (header, name and data), 0 when it breaks a rule.
// Exactly 4 bytes must be left, holding 0, after at least one record. ERR_NOT_SUPPORTED for any fault,
// ERR_NO_MEMORY when the entry block cannot grow.
template <class Entry, class Record>
ERRCODE read_chain(bytestream& s, uint32_t smallest_window, Record&& record, chain_index<Entry>& index) {
    const uint64_t size = s.size();
    if (size <= smallest_window) return ERR_NOT_SUPPORTED;
    growing_entries<Entry> list;
    uint64_t pos = 0, remaining = size;
    while (remaining > 4) {
        Entry e{};
        const uint64_t length = record(pos, remaining, e);
        if (length == 0 || length > remaining) return ERR_NOT_SUPPORTED;
        if (!list.push(e)) return ERR_NO_MEMORY;
        pos += length;
        remaining -= length;
    }
    if (remaining != 4 || list.count() == 0) return ERR_NOT_SUPPORTED;
    s.seek((int32_t)pos, SEEK_FROM_START);
    if (s.read_u32le() != 0) return ERR_NOT_SUPPORTED;
    list.release_to(index);
    return ERR_OK;
}

// ".WAV" for "RIFF" at 0 and "WAVEfmt " at 8 of the member's first 16 bytes; a shorter member has no such header.
inline bool member_has_wave_header(bytestream& member) {
    BYTE head[16];
    if (member.size() < 16) return false;
    member.seek(0, SEEK_FROM_START);
    return member.read(head, 16) == 16 && memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WAVEfmt ", 8) == 0;
}

// The content name of a chained-record member: ".GWD" when the GWD check accepts it, then (with_bitmap) ".BMP",
// then ".WAV"; "" for none.
inline const char* chained_member_extension(bytestream& member, bool with_bitmap) {
    gwd_info gwd;
    if (check_gwd(member, gwd, nullptr)) return ".GWD";
    if (with_bitmap && member_is_bitmap(member)) return ".BMP";
    if (member_has_wave_header(member)) return ".WAV";
    return "";
}

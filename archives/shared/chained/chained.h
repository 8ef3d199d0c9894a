// Archives that are a chain of records, each followed by its data, ended by a zero u32 that is the archive's last
// four bytes; and the names their members get by content. Inline, so that the BMP reader is referenced from the
// plug-in's own code (only typesdat2-arc exports it).
#pragma once

#include <cstdint>
#include <cstring>

#include "checked.h"
#include "frames.h"
#include "growing_array.h"
#include "gwd_check.h"
#include "sniff.h"

// The entry block and its count: a chained archive's index_type, the one record its read_index fills.
template <class Entry>
struct chain_index {
    Entry* entries = nullptr;
    uint32_t count = 0;
};

// Walks the chain of a window longer than smallest_window: while more than 4 bytes remain, record(pos, remaining,
// entry) checks the record at pos and answers its whole length (header, name and data), 0 when it breaks a rule.
// Exactly 4 bytes must be left, holding 0, after at least one record. ERR_NOT_SUPPORTED for any fault,
// ERR_NO_MEMORY when the entry block cannot grow.
template <class Entry, class Record>
ERRCODE read_chain(bytestream& s, uint32_t smallest_window, Record&& record, chain_index<Entry>& index) {
    const uint64_t size = s.size();
    if (size <= smallest_window) return ERR_NOT_SUPPORTED;
    growing_array<Entry> list(20);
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
    s.seek(pos, SEEK_FROM_START);
    if (s.read_u32le() != 0) return ERR_NOT_SUPPORTED;
    index.entries = list.release(&index.count);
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

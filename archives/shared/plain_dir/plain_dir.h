// What the archives with a plain directory of stored members share beyond the named-directory rules: the check
// of a record {16-byte name, offset, size}, the directories of 12-byte names closed by an empty record, and 8.3
// names stored as a space-padded base and extension.
#pragma once

#include <cstdint>

#include "directory.h"
#include "named_dir.h"

// A member of the data area [lo, hi) of the window: size not 0, lo <= offset < hi, offset + size <= hi.
bool plain_member_ok(uint32_t offset, uint32_t size, uint64_t lo, uint64_t hi);

// A record's 16-byte name field, offset and size, judged against the data area [lo, hi) of the window: size
// not 0, lo <= offset < hi, offset + size <= hi; the name's byte 15 is 0 and it keeps the plain name rule. On
// success e holds the member.
bool plain_record_ok(const char field[16], uint32_t offset, uint32_t size, uint64_t lo, uint64_t hi,
                     named_entry& e);

// A directory of `records` 16-byte records {12-byte name, u32 byte offset} at `at`, the last one the empty
// terminator: member i runs from its offset to the next record's. Every offset lies at or after the directory
// (data_start = at + 16 * records) and below the window, each member starts before the next one, the
// terminator's offset may equal the window's end, and its 12 name bytes are 0. N = records - 1 entries.
ERRCODE read_name12_directory(bytestream& s, uint64_t at, uint32_t records, named_entry** entries,
                              uint32_t* count);

// The member name of an 8.3 field pair, base[0..8) and extension[0..3), each ended by its first space or
// filling its field: the base, then "." and the extension when it is not empty. False when the base starts
// with a zero byte or a space, or a byte below 0x20 (a zero byte too) stands before a field's first space.
bool name83(const char base[8], const char extension[3], named_entry& e);

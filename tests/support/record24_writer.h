// Builds the archives whose directories hold 24-byte records {16-byte name, offset, size} or, in HAD
// archives, names and offsets read from the end.
#pragma once

#include "archive_member.h"

// The WARC directory key the tests scramble with (the games' key).
constexpr uint8_t WAR_TEST_KEY[2] = {0xFE, 0xE5};

// Elf ARC3: u32 count, the records, then the data; `gap` filler bytes before each member's data. Names are cut
// to 16 bytes (a 16-byte name has no terminator).
bytes elfarc3_archive(const archive_members& members, uint32_t gap = 0);

// WARC: "WARC 1.0", the directory's start, the data, then the records scrambled with key.
bytes war_archive(const archive_members& members, const uint8_t key[2] = WAR_TEST_KEY);

// HAD: the data, then for each member a separator, its name and its offset; in the marked form the directory
// starts with 0x00 "/" and the first separator is "/", otherwise every separator is 0x00.
bytes had_archive(const archive_members& members, bool marked = false);

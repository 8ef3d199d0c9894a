// Builds archives of 256-byte sectors for tests: a table of sector numbers, then the members, each padded to
// whole sectors. Two table forms: u16 numbers counted from 1, after a u16 S0 and an optional 0xFE byte (the
// sector archive of VSP-type pictures); and u24 numbers counted from 0 whose first entry is the table's own
// length in sectors (ALD), followed by a trailer.
#pragma once

#include <string>
#include <vector>

#include "test_files.h"

struct sector_archive_layout {
    int entry_bytes = 2;           // 2 or 3
    bool shift = false;            // 2: a leading 0xFE moves everything one byte on
    uint32_t table_sectors = 1;
    std::vector<bytes> members;    // each padded with zeros to whole sectors
    bytes trailer;                 // 3: after the last member (16 bytes in a valid archive)
};

struct sector_archive {
    bytes file;
    std::vector<uint32_t> offsets;  // where each member's sectors begin
    std::vector<uint32_t> sizes;    // whole sectors
    size_t table_at = 0;            // the first table entry after S0 (2) or e0 (3)
};
sector_archive build_sector_archive(const sector_archive_layout& s);

// An ALD member block: the 32-byte header (length field 32, data length, 8 bytes, a 16-byte name) and the data.
bytes ald_block(const std::string& name, const bytes& data, uint32_t header_length = 32, int64_t data_length = -1);

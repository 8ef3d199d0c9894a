// Builds IDA ("XAF") archives for tests: the directory records, and members packed by zlib, the optional
// run-length stage and the byte transform.
#pragma once

#include <string>
#include <vector>

#include "test_files.h"

enum : uint32_t { IDA_NOT = 0x01, IDA_XOR = 0x02, IDA_RLE = 0x04, IDA_ADD = 0x08, IDA_PACKED = 0x10 };

// Run-length codes that make data: runs of 4 or more equal bytes as runs, the rest as copies, each length in the
// shortest form (a code byte below 64, then a byte, a u16 or a u32 field), a length equal to the previous one
// above 63 as "the previous length".
bytes ida_runs(const bytes& data);

// What the plug-in reads back as `plain` through the transform of flags and seed: the bytes to store.
bytes ida_transform(const bytes& plain, uint32_t flags, uint32_t seed);

// The member as stored: data zlib-packed, with IDA_RLE run-length coded after its size, then transformed. Without
// IDA_PACKED, data itself.
bytes ida_member(const bytes& data, uint32_t flags, uint32_t seed);

struct ida_record {
    std::string name;
    bytes stored;  // the member as stored
    uint32_t flags;
    uint32_t seed;
};

// The archive: magic, header value, the records, a record length of 0, then the members in order.
bytes ida_archive(const std::vector<ida_record>& records, uint32_t header_value = 0x100);
// Where member i starts in ida_archive(records).
uint32_t ida_member_offset(const std::vector<ida_record>& records, size_t i);

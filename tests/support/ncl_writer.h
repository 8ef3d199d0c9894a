// Builds NCL archives for tests: a chain of named entries with stored, zlib or bzip2 data blocks, every block
// byte stored plus 10, closed by a u32 0.
#pragma once

#include <string>
#include <vector>

#include "test_files.h"

enum class ncl_method { stored, zlib, bzip2 };

// A data block as it is stored: the method byte (12 zlib, 13 bzip2, 0 for stored) and the payload, each byte plus
// 10. The payload is data packed by the method.
bytes ncl_block(ncl_method method, const bytes& data);
// The same with a method byte and payload given as they read (before the 10 is added).
bytes ncl_raw_block(uint8_t method_byte, const bytes& payload);

struct ncl_record {
    std::string name;
    bytes block;             // as stored
    uint32_t unpacked_size;  // U
    bytes extra;             // the skipped extra field
};

// An entry of the chain, as stored.
bytes ncl_entry(const ncl_record& r);
// The chain of entries and, unless closed is false, the closing u32 0.
bytes ncl_archive(const std::vector<ncl_record>& records, bool closed = true);

// Archives of named members for tests and samples: SGS ("SGS.DAT 1.00", names with directories, LZSS-packed
// members), HyPack (a data area, then the directory; flag-word LZ members) and the path-entry archives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "test_files.h"

// The SGS member code: flag bytes bit 7 first, literals and copies of 1..16 bytes from up to 4095 back.
bytes sgs_pack(const bytes& data);
struct sgs_member {
    std::string name;  // at most 18 characters
    bytes data;        // as extracted
    bool packed = false;
};
// Members in order after the table; each entry's fields as written, with the offsets in *offsets when given.
bytes sgs_archive(const std::vector<sgs_member>& members, std::vector<uint32_t>* offsets = nullptr);

// The HyPack member code: 32-bit flag words bit 31 first, literals and copies from up to 1535 back.
bytes hypack_pack(const bytes& data);
struct hypack_member {
    std::string name;       // at most 21 characters
    std::string extension;  // at most 3
    bytes data;             // as extracted
    bool packed = false;
};
// Version 2 or 3; `tail` bytes follow the directory. Data-area offsets in *offsets when given.
bytes hypack_archive(const std::vector<hypack_member>& members, int version = 2, size_t tail = 0,
                     std::vector<uint32_t>* offsets = nullptr);

struct egodat_member {
    std::string name;
    bytes data;
    size_t padding = 0;  // zero bytes after the name's terminator, inside the entry
};
bytes egodat_archive(const std::vector<egodat_member>& members);

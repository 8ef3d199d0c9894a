// Chained-record archives (typesdat2, bluebelldat, typesdat) for tests and samples: records back to back, each
// followed by its data, and the zero u32 that ends the chain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "test_files.h"

struct typesdat2_record {
    std::string name;
    bytes data;
};
bytes typesdat2_archive(const std::vector<typesdat2_record>& records);

struct bluebell_record {
    bytes data;            // the member as extracted
    uint8_t marker = 0;    // 0x0B and 0x0D store the data plus 10
    uint32_t d = 0;        // 0: C - 1
    bytes extra;           // the E bytes
};
bytes bluebell_archive(const std::vector<bluebell_record>& records);
// Where record i's data lies in bluebell_archive(records).
uint32_t bluebell_data_offset(const std::vector<bluebell_record>& records, size_t i);

bytes typesdat_archive(const std::vector<bytes>& members);

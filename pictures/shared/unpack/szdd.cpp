// The SZDD container: a 14-byte header and LZSS data that unpack to exactly the announced size.
//
//   0  8  magic 53 5A 44 44 88 F0 27 33
//   8  1  compression mode, "A" (the only one read)
//   9  1  last character of the unpacked file's name (unused)
//  10  4  u32 unpacked size
//  14 ..  LZSS, mode 0: flag bits from bit 0, 1 = literal; ring of 4096 filled with spaces, first write at 0xFF0
//
// Anything that is not such a file, or does not unpack to exactly the announced size, is read unchanged.
#include "szdd.h"

#include <cstring>

#include "le_loads.h"

namespace {

constexpr uint32_t SZDD_HEADER_SIZE = 14;
const BYTE SZDD_MAGIC_AND_MODE[9] = {0x53, 0x5A, 0x44, 0x44, 0x88, 0xF0, 0x27, 0x33, 'A'};

}  // namespace

bool szdd_bytestream::open_handle_auto(const char* name, HANDLE handle, uint32_t offset) {
    return unpack_open_override(name, bytestream::open_handle_auto(name, handle, offset));
}

bool szdd_bytestream::open_file_resolve(const char* name, uint32_t access, uint32_t disposition, uint32_t offset,
                                        uint32_t size) {
    return unpack_open_override(name, bytestream::open_file_resolve(name, access, disposition, offset, size));
}

bool szdd_bytestream::open_memory_resolve(const char* name, BYTE* block, uint32_t block_size, bool owns,
                                          uint32_t offset) {
    return unpack_open_override(name, bytestream::open_memory_resolve(name, block, block_size, owns, offset));
}

bool szdd_bytestream::open_handle_resolve(const char* name, HANDLE handle, uint32_t offset, uint32_t size) {
    return unpack_open_override(name, bytestream::open_handle_resolve(name, handle, offset, size));
}

bool szdd_bytestream::unpack(const char* name) {
    uint32_t window = size();
    if (window <= SZDD_HEADER_SIZE) return true;
    BYTE header[SZDD_HEADER_SIZE];
    if (read(header, SZDD_HEADER_SIZE) != SZDD_HEADER_SIZE ||
        memcmp(header, SZDD_MAGIC_AND_MODE, sizeof SZDD_MAGIC_AND_MODE) != 0) {
        seek(0, SEEK_FROM_START);
        return true;
    }
    uint32_t unpacked = load_u32le(header + 10);
    lzss_params params{};
    params.mode = LZSS_POSITION_LENGTH_LOW;
    params.start = 0xFF0;
    params.fill = 0x20;
    return unpack_lzss(name, unpacked, params);
}

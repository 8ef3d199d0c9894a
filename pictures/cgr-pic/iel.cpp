// The "IEL1" container: an 8-byte header and LZSS data that unpack to exactly the announced size.
//
//   0  "IEL1"
//   4  u32 unpacked size n, not 0
//   8  LZSS to the end: mode 0, ring of 4096 spaces written from 4078, flag bits from bit 0, 1 = literal
//
// Anything that is not such a container, announces more than its data can give, or does not unpack to exactly n
// bytes is read unchanged.
#include "iel.h"

#include <cstring>

#include "le_loads.h"

namespace {

constexpr uint32_t IEL_HEADER_SIZE = 8;

}  // namespace

bool iel_bytestream::open_handle_auto(const char* name, HANDLE handle, uint32_t offset) {
    return unpack_open_override(name, bytestream::open_handle_auto(name, handle, offset));
}

bool iel_bytestream::open_file_resolve(const char* name, uint32_t access, uint32_t disposition, uint32_t offset,
                                       uint32_t size) {
    return unpack_open_override(name, bytestream::open_file_resolve(name, access, disposition, offset, size));
}

bool iel_bytestream::unpack(const char* name) {
    const uint32_t window = size();
    if (window <= IEL_HEADER_SIZE) return true;
    BYTE header[IEL_HEADER_SIZE];
    if (read(header, IEL_HEADER_SIZE) != IEL_HEADER_SIZE || memcmp(header, "IEL1", 4) != 0) {
        seek(0, SEEK_FROM_START);
        return true;
    }
    const uint32_t unpacked = load_u32le(header + 4);
    lzss_params params{};
    params.mode = LZSS_POSITION_LENGTH_LOW;
    params.start = LZSS_RING_START;
    params.fill = 0x20;
    return unpack_lzss(name, unpacked, params);
}

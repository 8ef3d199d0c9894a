// The dlz container: a 13-byte header (at 0, or at 4 after four bytes not read) and packed data to the end.
//
//   0   5  magic 9D 89 "dlz"
//   5   1  bits 16-23 of the packed size
//   6   2  bits 0-15 of the packed size
//   8   2  not read
//   10  1  bits 2-7: bits 16-21 of the unpacked size
//   11  2  bits 0-15 of the unpacked size
//
// Packed data: codes of single bits and whole bytes. Bits come from u16 flag words, lowest bit first; the next
// word is read as soon as the 16th bit of one is taken, before any byte of the code in hand. With i the bytes
// written, a copy of n from distance d is n times out[i] = out[i - d]:
//   1                               literal byte
//   0 1, byte a, distance, length   copy length bytes from 256 (m + 1) - a
//   0 0, byte a != 255, 0           copy 2 from 256 - a
//   0 0, byte a, 1, b1 b2 b3        copy 2 from 256 (2 + j) - a, j = the three bits inverted, b1 highest
//   0 0, byte 255, 0, 1             nothing;  0 0, byte 255, 0, 0: the end
//
// Anything else (no magic, a packed size that does not reach the end of the input exactly, data that breaks the
// codes, copies from before the start, a result of another size) is read as it stands.
#include "dlz.h"

#include <cstring>

#include "checked.h"
#include "flag_words.h"

namespace {

constexpr uint32_t DLZ_HEADER = 13;
constexpr uint32_t DLZ_PREFIX = 4;
const BYTE DLZ_MAGIC[5] = {0x9D, 0x89, 'd', 'l', 'z'};

// m of a long match, 0..31.
uint32_t distance_code(flag_word_reader& r) {
    uint32_t k = r.bit() ^ 1;
    if (r.bit()) return k;
    if (r.bit()) return 2 + k;
    k = 2 * k + (r.bit() ^ 1);
    if (r.bit()) return 4 + k;
    k = 2 * k + (r.bit() ^ 1);
    if (r.bit()) return 8 + k;
    k = 2 * k + (r.bit() ^ 1);
    return 16 + k;
}

// Length of a long match, 3..272.
uint32_t length_code(flag_word_reader& r) {
    for (uint32_t n = 3; n <= 6; n++)
        if (r.bit()) return n;
    if (r.bit()) return 7 + r.bit();
    if (r.bit()) return 17 + r.byte();
    uint32_t b1 = r.bit(), b2 = r.bit(), b3 = r.bit();
    return 9 + 4 * b1 + 2 * b2 + b3;
}

}  // namespace

dlz_result dlz_unpack(bytestream& s, BYTE* output, uint32_t size) {
    const int64_t remaining = s.remaining();
    flag_word_reader r(s, remaining > 0 ? (uint32_t)remaining : 0);
    uint32_t i = 0;
    while (i < size && !r.failed() && s.error() == 0) {
        uint32_t distance, length = 2;
        if (r.bit()) {
            output[i++] = (BYTE)r.byte();
            continue;
        }
        if (r.bit()) {
            uint32_t a = r.byte();
            distance = 256 * (distance_code(r) + 1) - a;
            length = length_code(r);
        } else {
            uint32_t a = r.byte();
            if (!r.bit()) {
                if (a == 255) {
                    if (r.bit()) continue;  // nothing
                    break;                  // the end
                }
                distance = 256 - a;
            } else {
                uint32_t j = 4 * (r.bit() ^ 1);
                j += 2 * (r.bit() ^ 1);
                j += r.bit() ^ 1;
                distance = 256 * (2 + j) - a;
            }
        }
        if (r.failed()) break;
        // A copy from before the first byte has nothing to copy: the data is not this container's.
        if (distance > i) return DLZ_BAD_DATA;
        // A copy that reaches the end of the output stops there.
        for (; length > 0 && i < size; length--, i++) output[i] = output[i - distance];
    }
    if (r.failed() || s.error() != 0 || i != size || r.bytes_left() > 3) return DLZ_BAD_DATA;
    return DLZ_OK;
}

bool dlz_bytestream::open_handle_auto(const char* name, HANDLE handle, uint32_t offset) {
    return unpack_open_override(name, bytestream::open_handle_auto(name, handle, offset));
}

bool dlz_bytestream::open_file_resolve(const char* name, uint32_t access, uint32_t disposition, uint32_t offset,
                                       uint32_t size) {
    return unpack_open_override(name, bytestream::open_file_resolve(name, access, disposition, offset, size));
}

bool dlz_bytestream::unpack(const char* name) {
    const uint32_t window = size();
    BYTE h[DLZ_HEADER];
    uint32_t prefix = 0;
    if (window <= DLZ_HEADER || read(h, DLZ_HEADER) != DLZ_HEADER || memcmp(h, DLZ_MAGIC, sizeof DLZ_MAGIC) != 0) {
        prefix = DLZ_PREFIX;
        if (window <= DLZ_HEADER || seek(prefix, SEEK_FROM_START) != prefix || read(h, DLZ_HEADER) != DLZ_HEADER ||
            memcmp(h, DLZ_MAGIC, sizeof DLZ_MAGIC) != 0) {
            seek(0, SEEK_FROM_START);
            return true;
        }
    }
    const uint32_t packed = (uint32_t)h[5] << 16 | (uint32_t)h[6] | (uint32_t)h[7] << 8;
    const uint32_t unpacked = (uint32_t)(h[10] >> 2) << 16 | (uint32_t)h[11] | (uint32_t)h[12] << 8;
    // Both sizes are below 2^24, so the sum cannot wrap.
    if (prefix + DLZ_HEADER + packed != window || unpacked == 0) {
        seek(0, SEEK_FROM_START);
        return true;
    }
    BYTE* block = heap_alloc(unpacked);
    if (!block) return unpack_no_memory();
    const dlz_result r = dlz_unpack(*this, block, unpacked);
    return finish_unpack(name, block, unpacked, r == DLZ_OK ? LZSS_OK : LZSS_BAD_DATA);
}

// The Ylz container: u32 magic 0x017A6C59, u32 unpacked size, then the packed stream to the end of the input.
//
// Descrambled (bytes xor YLZ_BYTE_KEY, flag words xor YLZ_FLAG_KEY), flags come from u16 words, lowest bit first,
// the next word read as soon as the 16th bit of one is taken. With i the bytes written, a copy of n from offset o
// (negative) is n times out[i] = out[i + o]:
//   1, b              literal b
//   0 1, b1, b2 [b3]  offset (b2 >> 3) x 256 + b1 - 8192; length (b2 & 7) + 2, or when that is 0 a third byte:
//                     0 ends the data, else length b3 + 9
//   0 0 x y, b        length 2x + y + 2, offset b - 256
//
// Read as it stands (not packed): 8 bytes or less; another magic; an unpacked size above what the packed bytes
// can give (264 bytes from three bytes and two flag bits); a copy before the start or past the unpacked size;
// data that ends early, leaves more than 7 bytes, or does not fill the unpacked size exactly.
#include "ylz.h"

#include "checked.h"
#include "flag_words.h"

namespace {

constexpr uint32_t YLZ_MAGIC = 0x017A6C59;
constexpr uint32_t YLZ_HEADER = 8;
constexpr uint64_t YLZ_MOST_PER_BYTE = 88;  // a 264-byte match costs three bytes at least

enum ylz_outcome { YLZ_DONE, YLZ_NOT_PACKED };

ylz_outcome ylz_unpack(bytestream& s, BYTE* out, uint32_t size) {
    const int64_t remaining = s.remaining();
    flag_word_reader r(s, remaining > 0 ? (uint32_t)remaining : 0, YLZ_BYTE_KEY, YLZ_FLAG_KEY);
    uint32_t i = 0;
    while (i < size) {
        uint32_t length;
        uint64_t back;
        if (r.bit()) {
            out[i++] = (BYTE)r.byte();
            if (r.failed()) return YLZ_NOT_PACKED;
            continue;
        }
        if (r.bit()) {
            const uint32_t b1 = r.byte(), b2 = r.byte();
            back = 8192 - ((b2 >> 3) * 256 + b1);
            if (b2 & 7) {
                length = (b2 & 7) + 2;
            } else {
                const uint32_t b3 = r.byte();
                if (r.failed()) return YLZ_NOT_PACKED;
                if (b3 == 0) break;
                length = b3 + 9;
            }
        } else {
            const uint32_t x = r.bit();
            const uint32_t y = r.bit();
            length = 2 * x + y + 2;
            back = 256 - r.byte();
        }
        if (r.failed() || back > i || length > size - i) return YLZ_NOT_PACKED;
        for (; length > 0; length--, i++) out[i] = out[i - back];
    }
    if (i != size || r.bytes_left() > 7 || s.error() != 0) return YLZ_NOT_PACKED;
    return YLZ_DONE;
}

}  // namespace

bool ylz_bytestream::open_handle_auto(const char* name, HANDLE handle, uint32_t offset) {
    return unpack_open_override(name, bytestream::open_handle_auto(name, handle, offset));
}

bool ylz_bytestream::open_file_resolve(const char* name, uint32_t access, uint32_t disposition, uint32_t offset,
                                       uint32_t size) {
    return unpack_open_override(name, bytestream::open_file_resolve(name, access, disposition, offset, size));
}

bool ylz_bytestream::unpack(const char* name) {
    const uint32_t window = size();
    if (window <= YLZ_HEADER) return true;
    const uint32_t magic = read_u32le();
    const uint32_t unpacked = read_u32le();
    // window > 8 holds. A size the packed bytes cannot reach is never allocated.
    if (magic != YLZ_MAGIC || unpacked == 0 || unpacked > (uint64_t)(window - YLZ_HEADER) * YLZ_MOST_PER_BYTE) {
        seek(0, SEEK_FROM_START);
        return true;
    }
    BYTE* block = heap_alloc(unpacked);
    if (!block) return unpack_no_memory();
    const ylz_outcome r = ylz_unpack(*this, block, unpacked);
    return finish_unpack(name, block, unpacked, r == YLZ_DONE ? LZSS_OK : LZSS_BAD_DATA);
}

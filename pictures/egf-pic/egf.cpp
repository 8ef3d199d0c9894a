// EGF ("egf1") pictures: 15-bit pixel words, the whole file optionally packed with LZSS.
//
//   0   "egf1"
//   4   width, height   u16 each, 1..0x7FFF
//   8   x, y            u16 each, at most 32766
//   12  width x height words, top row first: blue bits 0-4, green 5-9, red 10-14
//
// Packed whole: u32 unpacked size, then LZSS (reference layout 0, ring of zeros from 4078) to the end of the
// file; the stream unpacks it when opened. A file that does not scan to exactly its announced size is read as
// it is, so a plain file passes through.
//
// Failures: ERR_NOT_SUPPORTED for a wrong magic, a field out of range or a size other than 12 + 2 x width x
// height; ERR_OPEN when the unpacked block cannot be had; ERR_NO_MEMORY, ERR_CANCELLED.
#include <cstring>

#include "word_pixels.h"
#include "lzss.h"
#include "frames.h"
#include "unpack_stream.h"
#include "picture_rows.h"

namespace {

constexpr uint32_t EGF_HEADER_SIZE = 12;
constexpr uint32_t PACKED_SIZE_FIELD = 4;

lzss_params egf_lzss() {
    lzss_params p{};
    p.mode = LZSS_POSITION_LENGTH_LOW;
    p.start = LZSS_RING_START;
    return p;
}

// The size-prefixed LZSS container of EGF files, unpacked when the stream is opened.
class lzss_bytestream : public unpack_bytestream {
public:
    explicit lzss_bytestream(_callbackinfo* cb) : unpack_bytestream(cb) {}

    bool open_handle_auto(const char* name, HANDLE handle, uint32_t offset) override {
        return unpack_open_override(name, bytestream::open_handle_auto(name, handle, offset));
    }
    bool open_file_resolve(const char* name, uint32_t access, uint32_t disposition, uint32_t offset,
                           uint32_t size) override {
        return unpack_open_override(name, bytestream::open_file_resolve(name, access, disposition, offset, size));
    }

    bool unpack(const char* name) override {
        const uint32_t window = size();
        if (window <= PACKED_SIZE_FIELD + 5) {
            seek(0, SEEK_FROM_START);
            return true;
        }
        const uint32_t unpacked = read_u32le();
        const uint32_t packed = window - PACKED_SIZE_FIELD;
        const lzss_params p = egf_lzss();
        uint32_t made = 0;
        // The scan bounds the announced size by what the data really makes before anything is allocated.
        if (lzss_scan(this, &p, packed, &made) != 0 || made != unpacked || unpacked == 0) {
            seek(0, SEEK_FROM_START);
            return true;
        }
        BYTE* block = heap_alloc(unpacked);
        if (!block) return unpack_no_memory();
        seek(PACKED_SIZE_FIELD, SEEK_FROM_START);
        return finish_unpack(name, block, unpacked, lzss_decode(this, &p, block, packed, unpacked));
    }
};

struct egf_format {
    using stream_type = lzss_bytestream;

    static ERRCODE check_picture(bytestream& s, _pixelinfo* info) {
        const uint32_t size = s.size();
        if (size <= EGF_HEADER_SIZE) return ERR_NOT_SUPPORTED;
        char magic[4];
        if (s.read(magic, 4) != 4 || memcmp(magic, "egf1", 4) != 0) return ERR_NOT_SUPPORTED;
        const uint32_t width = s.read_u16le(), height = s.read_u16le();
        const uint32_t x = s.read_u16le(), y = s.read_u16le();
        if (x > 32766 || y > 32766 || width < 1 || width > 0x7FFF || height < 1 || height > 0x7FFF ||
            size != EGF_HEADER_SIZE + 2ull * width * height)
            return ERR_NOT_SUPPORTED;
        if (info) set_picture_place(info, x, y, width, height);
        return ERR_OK;
    }

    static void fill_pixelinfo(bytestream&, _pixelinfo* info) { fill_pixelinfo_words(info, 15); }

    static ERRCODE decode_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        return decode_word_rows(s, info, cb, bits, RGB555);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(egf_format)

// BBM pictures: Windows bitmaps that may come SZDD-packed and may have their first bytes stored inverted.
//
//   [SZDD container]                  optional, unpacked when the stream opens
//     bitmap file                     with or without "BM"
//     or inverted bitmap file         bytes 0-99 XOR 0xFF (first u16 0xB2BD, the complement of "BM"),
//                                     and for 8 bits per pixel bytes 100-999 as well
//
// The stream removes both disguises when it opens; the check and the decoder are the BMP reader's.
#include "dib.h"
#include "frames.h"
#include "le_loads.h"
#include "szdd.h"

namespace {

constexpr uint16_t INVERTED_BM = 0xB2BD;
constexpr uint32_t INVERTED_HEAD = 100;     // bytes stored inverted in every inverted bitmap
constexpr uint32_t INVERTED_HEAD_8 = 1000;  // ... and in one of 8 bits per pixel
constexpr uint32_t BIT_COUNT_OFFSET = 28;   // biBitCount in a bitmap file

class bbm_bytestream : public szdd_bytestream {
public:
    explicit bbm_bytestream(_callbackinfo* cb) : szdd_bytestream(cb) {}

    bool open_handle_auto(const char* name, HANDLE handle, uint32_t offset) override {
        return szdd_bytestream::open_handle_auto(name, handle, offset) && unmask(name);
    }
    bool open_file_resolve(const char* name, uint32_t access, uint32_t disposition, uint32_t offset,
                           uint32_t size) override {
        return szdd_bytestream::open_file_resolve(name, access, disposition, offset, size) && unmask(name);
    }

    // Run after both opens above, once the SZDD container is unpacked: restores an inverted bitmap in a block of the
    // stream's own.
    virtual bool unmask(const char* name);
};

bool bbm_bytestream::unmask(const char* name) {
    uint32_t n = size();
    uint16_t magic = read_u16le();
    seek(0, SEEK_FROM_START);
    if (magic != INVERTED_BM || n <= INVERTED_HEAD) return true;

    if (!owned_mem) {
        // A file, a mapped view or a borrowed block: copy the window into a block that may be changed.
        BYTE* block = heap_alloc(n);
        if (!block) {
            close();
            last_error = ERR_NO_MEMORY;
            return false;
        }
        for (uint32_t got = 0; got < n;) {
            uint32_t r = read(block + got, n - got);
            if (r == 0) break;  // a short file: the rest stays zero
            got += r;
        }
        if (!reopen_on_block(block, n, name)) return false;
    }
    // An owned block is the whole window from window_start on.
    BYTE* data = window_start;
    n = size();
    for (uint32_t i = 0; i < INVERTED_HEAD && i < n; i++) data[i] ^= 0xFF;
    uint32_t bit_count = load_u16le(data + BIT_COUNT_OFFSET);
    if (bit_count == 8)
        for (uint32_t i = INVERTED_HEAD; i < INVERTED_HEAD_8 && i < n; i++) data[i] ^= 0xFF;
    return true;
}

struct bbm_format {
    using stream_type = bbm_bytestream;
    using header_type = BITMAPDATA;
    static constexpr unsigned options = FRAME_CHECK_FILLS_INFO | FRAME_BMP_DECODER;

    static bool check_picture(bbm_bytestream& s, BITMAPDATA& bmd, _pixelinfo* info) {
        return DIB_FormatCheck(s, bmd, true, info, false);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(bbm_format)

// LFB pictures: a whole BMP file packed with an LZSS variant whose literals and references are stored
// complemented; the unpacked file goes to the BMP reader.
//
//   0   unpacked size U    u32, 54 < U < 0x600000
//   4   LZSS code          to the end of the file (file size S, 4 < S < 0x300000)
//
// Code: a 4096-byte ring of zeros written from 4078 on; flag bytes as stored, bits from bit 7 down, 0 = a
// literal byte (complemented), 1 = a reference: a u16 word complemented to R, position R >> 4, length
// (R & 15) + 3. The code must give exactly U bytes and end with the last token.
//
// Failures: ERR_NOT_SUPPORTED (sizes, code that does not unpack to exactly U bytes, or data the BMP reader
// refuses), ERR_NO_MEMORY, ERR_OPEN, and what the BMP reader's pixel conversion answers.
#include "frames.h"
#include "lzss.h"

namespace {

constexpr uint32_t ring_size = 4096;

ERRCODE lfb_unpack(bytestream* s, uint32_t code_length, BYTE* out, uint32_t out_length) {
    BYTE ring[ring_size] = {};
    uint32_t w = LZSS_RING_START;
    uint32_t produced = 0;
    uint32_t left = code_length;
    BYTE flags = 0;
    int flag_bits = 0;
    while (left > 0 && produced < out_length) {
        if (flag_bits == 0) {
            flags = s->read_byte();
            left--;
            flag_bits = 8;
        }
        bool reference = (flags & 0x80) != 0;
        flags = (BYTE)(flags << 1);
        flag_bits--;
        if (!reference) {
            if (left < 1) return ERR_CORRUPT;
            BYTE v = (BYTE)~s->read_byte();
            left--;
            out[produced++] = v;
            ring[w] = v;
            w = (w + 1) & (ring_size - 1);
        } else {
            if (left < 2) return ERR_CORRUPT;
            uint32_t r = (uint16_t)~s->read_u16le();
            left -= 2;
            uint32_t from = r >> 4;
            uint32_t length = (r & 15) + 3;
            if (length > out_length - produced) return ERR_CORRUPT;
            for (uint32_t k = 0; k < length; k++) {
                BYTE v = ring[from];
                from = (from + 1) & (ring_size - 1);
                out[produced++] = v;
                ring[w] = v;
                w = (w + 1) & (ring_size - 1);
            }
        }
    }
    return left == 0 && produced == out_length ? ERR_OK : ERR_CORRUPT;
}

struct lfb_format {
    using header_type = BITMAPDATA;
    static constexpr unsigned options = FRAME_CHECK_FILLS_INFO | FRAME_BMP_DECODER;

    // Unpacks the file and reopens the stream on the unpacked bitmap, which the BMP reader then checks.
    static ERRCODE check_picture(bytestream& s, BITMAPDATA& bmd, _pixelinfo* info) {
        uint32_t size = s.size();
        if (size <= 4 || size >= 0x300000) return ERR_NOT_SUPPORTED;
        uint32_t unpacked = s.read_u32le();
        if (unpacked <= 54 || unpacked >= 0x600000) return ERR_NOT_SUPPORTED;
        BYTE* block = heap_alloc(unpacked);
        if (!block) return ERR_NO_MEMORY;
        if (lfb_unpack(&s, size - 4, block, unpacked) != ERR_OK) {
            heap_free(block);
            return ERR_NOT_SUPPORTED;
        }
        if (!s.reopen_on_block(block, unpacked)) return ERR_NOT_SUPPORTED;
        return DIB_FormatCheck(s, bmd, false, info, false) ? ERR_OK : ERR_NOT_SUPPORTED;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(lfb_format)

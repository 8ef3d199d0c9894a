// IAF pictures: a bitmap file packed with LZSS or with a byte-run code behind a 12-byte header.
//
//   0   8  not examined
//   8   4  u32: bit 31 set = run-length data, clear = LZSS; bits 0-30 = unpacked size n, not 0
//  12  ..  packed bitmap file beginning "BM", to the end of the window
//
// LZSS: mode 0, ring start 4078, fill 0; the data may end one byte short of n (that byte stays 0).
// Run-length: pairs (value, count 1..255) giving exactly n bytes and ending exactly at the window's end, so the
// window's length is even.
//
// The check unpacks the whole file and reopens the stream on the bitmap, which the BMP reader then checks and
// decodes. Every failure is "not this format".
#include <cstring>

#include "dib.h"
#include "frames.h"
#include "lzss.h"
#include "unpack_stream.h"

namespace {

constexpr uint32_t HEADER_SIZE = 12;
constexpr uint32_t RUN_LENGTH_FLAG = 0x80000000u;
constexpr uint32_t MAX_RUN = 255;

lzss_params iaf_lzss_params() {
    lzss_params p{};
    p.mode = LZSS_POSITION_LENGTH_LOW;
    p.start = LZSS_RING_START;
    p.output_slack = 1;
    return p;
}

// Decodes run-length pairs into dst until `wanted` bytes are out or the packed bytes are used up. With `cut` a
// last run is shortened to fit; without, a run that would pass `wanted` fails. A count of 0 always fails.
// *produced and *left say where decoding stopped.
bool unpack_runs(bytestream& s, uint32_t packed, BYTE* dst, uint32_t wanted, bool cut, uint32_t* produced,
                 uint32_t* left) {
    uint32_t out = 0;
    while (packed >= 2 && out < wanted) {
        BYTE value = s.read_byte();
        uint32_t count = s.read_byte();
        packed -= 2;
        if (count == 0) return false;
        if (count > wanted - out) {
            if (!cut) return false;
            count = wanted - out;
        }
        memset(dst + out, value, count);
        out += count;
    }
    *produced = out;
    *left = packed;
    return true;
}

struct iaf_format {
    using header_type = BITMAPDATA;
    static constexpr unsigned options = FRAME_CHECK_FILLS_INFO | FRAME_BMP_DECODER;

    static bool check_picture(bytestream& s, BITMAPDATA& bmd, _pixelinfo* info) {
        uint32_t window = s.size();
        if (window <= HEADER_SIZE) return false;
        s.seek(8, SEEK_FROM_START);
        uint32_t word = s.read_u32le();
        uint32_t n = word & ~RUN_LENGTH_FLAG;
        bool runs = (word & RUN_LENGTH_FLAG) != 0;
        if (n == 0 || (runs && window % 2 != 0)) return false;
        uint32_t packed = window - HEADER_SIZE;
        // A size the packed data cannot reach is refused before anything is allocated.
        uint64_t most = runs ? (uint64_t)(packed / 2) * MAX_RUN : lzss_max_output(packed) + 1;
        if (n > most) return false;

        lzss_params params = iaf_lzss_params();
        BYTE head[2] = {0, 0};
        if (runs) {
            uint32_t produced, left;
            if (!unpack_runs(s, packed, head, 2, true, &produced, &left)) return false;
        } else if (lzss_decode_head(&s, &params, head, packed, 2) != LZSS_OK) {
            return false;
        }
        if (head[0] != 'B' || head[1] != 'M') return false;

        BYTE* block = heap_alloc(n);
        if (!block) return false;
        s.seek(HEADER_SIZE, SEEK_FROM_START);
        bool unpacked;
        if (runs) {
            uint32_t produced = 0, left = 0;
            unpacked = unpack_runs(s, packed, block, n, false, &produced, &left) && produced == n && left == 0;
        } else {
            unpacked = lzss_decode(&s, &params, block, packed, n) == LZSS_OK;
        }
        if (!unpacked) {
            heap_free(block);
            return false;
        }

        if (!s.reopen_on_block(block, n)) return false;
        return DIB_FormatCheck(s, bmd, true, info, false);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(iaf_format)

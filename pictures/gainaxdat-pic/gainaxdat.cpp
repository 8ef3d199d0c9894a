// GAINAX DAT pictures: a bitmap file packed with LZSS behind its unpacked size.
//
//   0  4   u32 unpacked size n, at least 40
//   4  ..  LZSS (mode 0, ring start 4078, fill 0) giving exactly n bytes of a bitmap file beginning "BM"
//
// The check unpacks the whole file and reopens the stream on the bitmap, which the BMP reader then checks and
// decodes. Every failure is "not this format".
#include "dib.h"
#include "frames.h"
#include "lzss.h"
#include "unpack_stream.h"

namespace {

constexpr uint32_t SIZE_FIELD = 4;
constexpr uint32_t MIN_UNPACKED = 40;

struct gainaxdat_format {
    using header_type = BITMAPDATA;
    static constexpr unsigned options = FRAME_CHECK_FILLS_INFO | FRAME_BMP_DECODER;

    static bool check_picture(bytestream& s, BITMAPDATA& bmd, _pixelinfo* info) {
        uint32_t window = s.size();
        if (window <= SIZE_FIELD + 1) return false;
        uint32_t n = s.read_u32le();
        uint32_t packed = window - SIZE_FIELD;
        // A size the packed data cannot reach is refused before the dry run and long before any allocation.
        if (n < MIN_UNPACKED || n > lzss_max_output(packed)) return false;

        lzss_params params{};
        params.mode = LZSS_POSITION_LENGTH_LOW;
        params.start = LZSS_RING_START;
        BYTE head[2] = {0, 0};
        if (lzss_decode_head(&s, &params, head, packed, 2) != LZSS_OK || head[0] != 'B' || head[1] != 'M')
            return false;

        s.seek(SIZE_FIELD, SEEK_FROM_START);
        uint32_t scanned = 0;
        if (lzss_scan(&s, &params, packed, &scanned) != LZSS_OK || scanned != n) return false;

        BYTE* block = heap_alloc(n);
        if (!block) return false;
        s.seek(SIZE_FIELD, SEEK_FROM_START);
        if (lzss_decode(&s, &params, block, packed, n) != LZSS_OK) {
            heap_free(block);
            return false;
        }

        if (!s.reopen_on_block(block, n)) return false;
        return DIB_FormatCheck(s, bmd, true, info, false);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(gainaxdat_format)

// Test-only multi-picture plug-in "tmulti": a list of positioned 8-bit grey pictures.
//
//   0  "TMUL"
//   4  u16le count 1..64
//   6  count records of 10 bytes: i16le left, i16le top, u16le width 1..256, u16le height 1..256,
//      u8 fail (1: decoding this picture fails after the earlier ones were made), u8 unused
//      then each picture's pixels in record order: width x height grey levels, rows top-down
//
// Failures: wrong magic, a count or size out of range, data shorter than the records say -> ERR_NOT_SUPPORTED;
// a picture marked fail -> ERR_CORRUPT from the decoder.
#include "frames.h"

namespace {

struct tmulti_record {
    int16_t left, top;
    uint16_t width, height;
    uint8_t fail;
};

struct tmulti_header {
    uint32_t count = 0;
    tmulti_record records[64] = {};
};

struct tmulti_format {
    using header_type = tmulti_header;

    static bool check_multi(bytestream& s, tmulti_header& h) {
        BYTE head[6];
        if (s.read(head, 6) != 6 || memcmp(head, "TMUL", 4) != 0) return false;
        h.count = head[4] | head[5] << 8;
        if (h.count == 0 || h.count > 64) return false;
        uint64_t need = 6 + (uint64_t)h.count * 10;
        for (uint32_t i = 0; i < h.count; i++) {
            BYTE r[10];
            if (s.read(r, 10) != 10) return false;
            tmulti_record& rec = h.records[i];
            rec.left = (int16_t)(r[0] | r[1] << 8);
            rec.top = (int16_t)(r[2] | r[3] << 8);
            rec.width = (uint16_t)(r[4] | r[5] << 8);
            rec.height = (uint16_t)(r[6] | r[7] << 8);
            rec.fail = r[8];
            if (rec.width == 0 || rec.width > 256 || rec.height == 0 || rec.height > 256) return false;
            need += (uint64_t)rec.width * rec.height;
        }
        return need <= s.size();
    }

    static ERRCODE decode_multi(bytestream& s, tmulti_header& h, _callbackinfo* cb, _pixelinfo** infos,
                                BYTE** bits) {
        ERRCODE r = ERR_OK;
        progress_reporter reporter((int)h.count, 1, cb);
        s.seek(6 + h.count * 10, SEEK_FROM_START);
        uint32_t made = 0;
        for (; made < h.count; made++) {
            const tmulti_record& rec = h.records[made];
            if (reporter.update((int)made, false)) {
                r = ERR_CANCELLED;
                break;
            }
            if (rec.fail) {
                r = ERR_CORRUPT;
                break;
            }
            auto* info = (_pixelinfo*)heap_alloc(sizeof(_pixelinfo));
            BYTE* block = nullptr;
            uint32_t stride = 0;
            if (!info || alloc_pixel_block(rec.width, rec.height, 8, &block, &stride) != ERR_OK) {
                heap_free(info);
                r = ERR_NO_MEMORY;
                break;
            }
            info->left = rec.left;
            info->top = rec.top;
            info->transparent[3] = 0xFF;
            info->header.biSize = 40;
            info->header.biWidth = rec.width;
            info->header.biHeight = rec.height;
            info->header.biPlanes = 1;
            info->header.biBitCount = 8;
            info->header.biXPelsPerMeter = 1;
            info->header.biYPelsPerMeter = 1;
            for (int i = 0; i < 256; i++) {
                info->palette[i].rgbRed = info->palette[i].rgbGreen = info->palette[i].rgbBlue = (BYTE)i;
            }
            for (uint32_t y = 0; y < rec.height; y++)
                s.read(block + (size_t)(rec.height - 1 - y) * stride, rec.width);
            infos[made] = info;
            bits[made] = block;
        }
        if (r != ERR_OK) return r;
        reporter.update((int)h.count, false);
        return ERR_OK;
    }
};

}  // namespace

VMX_MULTI_EXPORTS(tmulti_format)

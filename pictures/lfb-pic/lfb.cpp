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
#include "checked.h"
#include "dib.h"
#include "frames.h"

namespace {

constexpr uint32_t ring_size = 4096;
constexpr uint32_t ring_start = 4078;

ERRCODE lfb_unpack(bytestream* s, uint32_t code_length, BYTE* out, uint32_t out_length) {
    BYTE ring[ring_size] = {};
    uint32_t w = ring_start;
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

// Unpacks the file into `data` (which then owns the block) and checks the bitmap there. `data` may be open
// whatever the result; the caller closes it.
ERRCODE check_picture(bytestream* file, bytestream* data, BITMAPDATA* bmd, _pixelinfo* info) {
    uint32_t size = file->size();
    if (size <= 4 || size >= 0x300000) return ERR_NOT_SUPPORTED;
    uint32_t unpacked = file->read_u32le();
    if (unpacked <= 54 || unpacked >= 0x600000) return ERR_NOT_SUPPORTED;
    BYTE* block = heap_alloc(unpacked);
    if (!block) return ERR_NO_MEMORY;
    if (lfb_unpack(file, size - 4, block, unpacked) != ERR_OK) {
        heap_free(block);
        return ERR_NOT_SUPPORTED;
    }
    if (!data->open_memory_resolve(file->name(), block, unpacked, true, 0)) return ERR_NOT_SUPPORTED;
    return DIB_FormatCheck(*data, *bmd, false, info, false) ? ERR_OK : ERR_NOT_SUPPORTED;
}

}  // namespace

extern "C" VMX_EXPORT ERRCODE IsSupported(const char* file_name, HANDLE file_handle, int offset, _callbackinfo* cb) {
    bytestream file(cb), data(cb);
    if (!file.open_handle_auto(file_name, file_handle, (uint32_t)offset)) {
        file.close();
        return ERR_OPEN;
    }
    BITMAPDATA bmd{};
    ERRCODE r = check_picture(&file, &data, &bmd, nullptr);
    file.close();
    data.close();
    return r;
}

extern "C" VMX_EXPORT ERRCODE GetPicture(const char* file_name, HANDLE file_handle, int offset, _pixelinfo** info_out,
                                         BYTE** bits_out, _callbackinfo* cb) {
    bytestream file(cb), data(cb);
    if (!file.open_handle_auto(file_name, file_handle, (uint32_t)offset)) {
        file.close();
        return ERR_OPEN;
    }
    auto* info = (_pixelinfo*)heap_alloc(sizeof(_pixelinfo));
    if (!info) {
        file.close();
        return ERR_NO_MEMORY;
    }
    BITMAPDATA bmd{};
    ERRCODE r = check_picture(&file, &data, &bmd, info);
    file.close();
    BYTE* bits = nullptr;
    if (r == ERR_OK) r = DIB_MakePixel(data, bmd, info, cb, &bits);
    data.close();
    if (r != ERR_OK) {
        heap_free(bits);
        heap_free(info);
        return r;
    }
    *info_out = info;
    *bits_out = bits;
    return ERR_OK;
}

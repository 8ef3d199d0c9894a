// TacticsDATs pictures: three kinds, tried in this order, each from the start of the input.
//
//   1  scrambled JPEG: a JPEG file whose byte d of every 4096-byte chunk is XORed with key[d mod 28];
//      recognised by the scrambled JFIF start FF D8 FF E0 (tactics.h).
//   2  disguised JPEG: a JPEG file whose first two bytes FF D8 are stored as "BM".
//   3  run-length bitmap: the window unpacks to a bitmap file; codes are
//        b (b != F0)   b once
//        F0 n (n <= 2) n bytes F0
//        F0 n v (n > 2) n bytes v
//      and it starts with the literal bytes "BM".
// Each kind needs at least 16 bytes. The JPEG kinds are unscrambled into memory and decoded by libjpeg; the
// bitmap is unpacked into memory and read by the BMP reader.
//
// Failures: ERR_NOT_SUPPORTED when no kind is recognised or a recognised JPEG is broken (the next kind is then
// tried), ERR_OPEN when the input cannot be opened, ERR_NO_MEMORY for a block or the JPEG library's memory,
// ERR_CANCELLED when the host stops.
#include <cstring>

#include "frames.h"
#include "jpeg_glue.h"
#include "tactics.h"

namespace {

constexpr uint16_t BM = 0x4D42;  // "BM" read little-endian
constexpr uint32_t MIN_PICTURE_SIZE = 16;
constexpr uint32_t RLE_ESCAPE = 0xF0;
constexpr uint32_t RLE_GROWTH = 0x10000;

// Opens out on block (n bytes, taken over) under the input's name; the input stays as it is for the next kind.
ERRCODE open_on_block(bytestream& s, bytestream& out, BYTE* block, uint32_t n) {
    return out.reopen_on_block(block, n, s.name()) ? ERR_OK : ERR_OPEN;
}

// The whole window in a new block; *n receives what could be read.
BYTE* read_window(bytestream& s, uint32_t* n) {
    BYTE* block = heap_alloc(s.size());
    if (!block) return nullptr;
    s.seek(0, SEEK_FROM_START);
    *n = s.size() ? s.read(block, s.size()) : 0;
    return block;
}

bool starts_with_bm(bytestream& s) {
    if (s.size() < MIN_PICTURE_SIZE) return false;
    s.seek(0, SEEK_FROM_START);
    return s.read_u16le() == BM;
}

ERRCODE unscramble_jpeg(bytestream& s, bytestream& out) {
    if (!is_scrambled_jpeg(s)) return ERR_NOT_SUPPORTED;
    uint32_t n = 0;
    BYTE* block = read_window(s, &n);
    if (!block) return ERR_NO_MEMORY;
    tactics_unscramble(block, n);
    return open_on_block(s, out, block, n);
}

ERRCODE restore_jpeg(bytestream& s, bytestream& out) {
    if (!starts_with_bm(s)) return ERR_NOT_SUPPORTED;
    uint32_t n = 0;
    BYTE* block = read_window(s, &n);
    if (!block) return ERR_NO_MEMORY;
    block[0] = 0xFF;
    block[1] = 0xD8;
    return open_on_block(s, out, block, n);
}

ERRCODE unpack_f0_rle(bytestream& s, bytestream& unpacked) {
    if (!starts_with_bm(s)) return ERR_NOT_SUPPORTED;
    s.seek(0, SEEK_FROM_START);
    uint32_t capacity = RLE_GROWTH, length = 0;
    BYTE* out = heap_alloc(capacity);
    if (!out) return ERR_NO_MEMORY;
    uint32_t left = s.size();
    bool cut_off = false;
    while (left > 0) {
        uint32_t b = s.read_byte();
        left--;
        uint32_t count = 1, value = b;
        if (b == RLE_ESCAPE) {
            // A code cut off by the end of the data rejects the file.
            if (left == 0) {
                cut_off = true;
                break;
            }
            count = s.read_byte();
            left--;
            value = RLE_ESCAPE;
            if (count > 2) {
                if (left == 0) {
                    cut_off = true;
                    break;
                }
                value = s.read_byte();
                left--;
            }
        }
        if (count > capacity - length) {
            // Doubling keeps a long output linear; a block past the heap limit fails like any other.
            uint64_t grown = (uint64_t)capacity * 2;
            if (grown < (uint64_t)length + count) grown = (uint64_t)length + count;
            BYTE* bigger = heap_alloc(grown);
            if (!bigger) {
                heap_free(out);
                return ERR_NO_MEMORY;
            }
            memcpy(bigger, out, length);
            heap_free(out);
            out = bigger;
            capacity = (uint32_t)grown;
        }
        memset(out + length, (int)value, count);
        length += count;
    }
    if (cut_off) {
        heap_free(out);
        return ERR_NOT_SUPPORTED;
    }
    if (length < capacity) {
        BYTE* shrunk = (BYTE*)HeapReAlloc(GetProcessHeap(), 0, out, length);
        if (shrunk) out = shrunk;
    }
    return open_on_block(s, unpacked, out, length);
}

ERRCODE unscramble(bytestream& s, bytestream& out, int kind) {
    return kind == 1 ? unscramble_jpeg(s, out) : restore_jpeg(s, out);
}

struct tacticsdats_format {
    static constexpr unsigned options = FRAME_SINGLE_HOOK;

    // The kinds in order until one answers anything but ERR_NOT_SUPPORTED. A kind reads the input from its
    // start and works on a stream of its own, so a kind that recognised the data but failed leaves the input
    // as it was for the next.
    static ERRCODE read_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits, bool decode) {
        ERRCODE r = ERR_NOT_SUPPORTED;
        for (int kind = 1; kind <= 3 && r == ERR_NOT_SUPPORTED; kind++) {
            s.seek(0, SEEK_FROM_START);
            bytestream data(cb);
            // A kind that failed may have filled part of the record.
            if (info) memset(info, 0, sizeof(*info));
            if (kind < 3) {
                r = unscramble(s, data, kind);
                if (r == ERR_OK) r = decode ? jpeg_decode_stream(data, cb, info, bits) : jpeg_check_stream(data);
            } else {
                r = unpack_f0_rle(s, data);
                BITMAPDATA bmd;
                if (r == ERR_OK && !DIB_FormatCheck(data, bmd, true, info, false)) r = ERR_NOT_SUPPORTED;
                if (r == ERR_OK && decode) r = DIB_MakePixel(data, bmd, info, cb, bits);
            }
        }
        return r;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(tacticsdats_format)

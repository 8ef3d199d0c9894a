// TacticsDATs pictures: three kinds, tried in this order on a freshly opened stream each.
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

#include "checked.h"
#include "dib.h"
#include "jpeg_glue.h"
#include "tactics.h"

namespace {

constexpr uint16_t BM = 0x4D42;  // "BM" read little-endian
constexpr uint32_t MIN_PICTURE_SIZE = 16;
constexpr uint32_t RLE_ESCAPE = 0xF0;
constexpr uint32_t RLE_GROWTH = 0x10000;

// Replaces the stream's data by block (n bytes, taken over), keeping the stream's name.
ERRCODE reopen_on_block(bytestream& s, BYTE* block, uint32_t n) {
    char name[260];
    strcpy(name, s.name());
    s.close();
    return s.open_memory_resolve(name, block, n, true, 0) ? ERR_OK : ERR_OPEN;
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

ERRCODE unscramble_jpeg(bytestream& s) {
    if (!is_scrambled_jpeg(s)) return ERR_NOT_SUPPORTED;
    uint32_t n = 0;
    BYTE* block = read_window(s, &n);
    if (!block) return ERR_NO_MEMORY;
    tactics_unscramble(block, n);
    return reopen_on_block(s, block, n);
}

ERRCODE restore_jpeg(bytestream& s) {
    if (!starts_with_bm(s)) return ERR_NOT_SUPPORTED;
    uint32_t n = 0;
    BYTE* block = read_window(s, &n);
    if (!block) return ERR_NO_MEMORY;
    block[0] = 0xFF;
    block[1] = 0xD8;
    return reopen_on_block(s, block, n);
}

ERRCODE unpack_f0_rle(bytestream& s) {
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
    return reopen_on_block(s, out, length);
}

ERRCODE unscramble(bytestream& s, int kind) { return kind == 1 ? unscramble_jpeg(s) : restore_jpeg(s); }

ERRCODE check_jpeg(bytestream& s, int kind) {
    ERRCODE r = unscramble(s, kind);
    if (r != ERR_OK) return r;
    return jpeg_check_stream(s);
}

ERRCODE decode_jpeg(bytestream& s, int kind, _pixelinfo** info, BYTE** bits, const _callbackinfo* cb) {
    ERRCODE r = unscramble(s, kind);
    if (r != ERR_OK) return r;
    return jpeg_decode_stream(s, cb, info, bits);
}

ERRCODE check_f0_bmp(bytestream& s) {
    ERRCODE r = unpack_f0_rle(s);
    if (r != ERR_OK) return r;
    BITMAPDATA bmd;
    return DIB_FormatCheck(s, bmd, true, nullptr, false) ? ERR_OK : ERR_NOT_SUPPORTED;
}

ERRCODE decode_f0_bmp(bytestream& s, _pixelinfo** info_out, BYTE** bits_out, const _callbackinfo* cb) {
    ERRCODE r = unpack_f0_rle(s);
    if (r != ERR_OK) return r;
    _pixelinfo* info = (_pixelinfo*)heap_alloc(sizeof(_pixelinfo));
    if (!info) return ERR_NO_MEMORY;
    BITMAPDATA bmd;
    if (!DIB_FormatCheck(s, bmd, true, info, false)) {
        heap_free(info);
        return ERR_NOT_SUPPORTED;
    }
    BYTE* bits = nullptr;
    r = DIB_MakePixel(s, bmd, info, cb, &bits);
    if (r != ERR_OK) {
        heap_free(info);
        return r;
    }
    *info_out = info;
    *bits_out = bits;
    return ERR_OK;
}

// The three kinds in order, each on a freshly opened stream, until one answers anything but
// ERR_NOT_SUPPORTED. With decode false only the checks run.
ERRCODE try_kinds(const char* file_name, HANDLE file_handle, int offset, _callbackinfo* cb, bool decode,
                  _pixelinfo** info, BYTE** bits) {
    ERRCODE r = ERR_NOT_SUPPORTED;
    for (int kind = 1; kind <= 3 && r == ERR_NOT_SUPPORTED; kind++) {
        bytestream s(cb);
        if (!s.open_handle_auto(file_name, file_handle, (uint32_t)offset)) {
            s.close();
            return ERR_OPEN;
        }
        if (kind < 3)
            r = decode ? decode_jpeg(s, kind, info, bits, cb) : check_jpeg(s, kind);
        else
            r = decode ? decode_f0_bmp(s, info, bits, cb) : check_f0_bmp(s);
        s.close();
    }
    return r;
}

}  // namespace

extern "C" VMX_EXPORT ERRCODE IsSupported(const char* file_name, HANDLE file_handle, int offset,
                                          _callbackinfo* cb) {
    return try_kinds(file_name, file_handle, offset, cb, false, nullptr, nullptr);
}

extern "C" VMX_EXPORT ERRCODE GetPicture(const char* file_name, HANDLE file_handle, int offset, _pixelinfo** info,
                                         BYTE** bits, _callbackinfo* cb) {
    _pixelinfo* made_info = nullptr;
    BYTE* made_bits = nullptr;
    ERRCODE r = try_kinds(file_name, file_handle, offset, cb, true, &made_info, &made_bits);
    if (r == ERR_OK) {
        *info = made_info;
        *bits = made_bits;
    }
    return r;
}

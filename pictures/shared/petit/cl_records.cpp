// CT, CF and CB records (little-endian, offsets from the record start R):
//
//   0    "CT" / "CF" / "CB"
//   2    u16  CB: N palette entries, 1..254; CT, CF: not examined
//   4    u16  x         < 0x7FFF, x + width <= 0x7FFF
//   6    u16  y         < 0x7FFF, y + height <= 0x7FFF
//   8    u16  width     1..0x7FFF
//   10   u16  height    1..0x7FFF
//   12   u32  CT, CF: C, the colour data's length; CB: L, the length of palette and pixel data
//   16        CT, CF: C bytes of 24-bit run code. CB: 3N bytes of red, green, blue, then 8-bit run code
//   16+C u32  CT: M, the mask data's length, then M bytes of 8-bit run code (one alpha byte per pixel)
//
// CL2 picture (a whole file of at most 128000 bytes):
//
//   0    comment up to and including the first 0 byte, then at least 36 bytes
//        u16  F: 1 = no key byte, no transparent colour
//        byte key (only when F != 1): 0..15 transparent index, 0xFF none, 16..254 refused
//        u16  x1 (8-pixel units), y1, x2 (8-pixel units, exclusive), y2 (exclusive)
//        24 bytes: 48 four-bit levels, red, green, blue of colours 0..15, low nibble first
//        four planes of codes, then nothing or a trailer of more than 6500 bytes that starts with a known u32
//
// Refusals (every check answers no): a record of 16 bytes or less after R, a wrong signature, the geometry
// rules, lengths that pass the stream's end (without an end pointer: CT and CF that do not end with it), CB's
// N outside 1..254 or a palette past the end; a CL2 file over 128000 bytes, without a 0 byte in the comment or
// with fewer than 36 bytes after it, a key of 16..254, its geometry (width and height not 0, the picture inside
// 640 x 400) and a plane stream that does not produce exactly the planes' bytes or ends in unknown data.
#include "cl_records.h"

#include "checked.h"
#include "le_loads.h"

namespace {

constexpr uint16_t CT_SIGNATURE = 0x5443;  // "CT"
constexpr uint16_t CF_SIGNATURE = 0x4643;  // "CF"
constexpr uint16_t CB_SIGNATURE = 0x4243;  // "CB"
constexpr uint32_t GEOMETRY_LIMIT = 0x7FFF;
constexpr uint32_t MAX_CB_ENTRIES = 254;
constexpr uint8_t CB_TRANSPARENT_INDEX = 255;

constexpr uint32_t CL2_AFTER_COMMENT = 36;
constexpr uint32_t CL2_SCREEN_WIDTH = 640;
constexpr uint32_t CL2_SCREEN_HEIGHT = 400;
constexpr uint8_t CL2_NO_KEY = 0xFF;
constexpr uint32_t CL2_TRAILER_MIN = 6500;  // a trailer must be longer than this
constexpr uint32_t CL2_TRAILER_A = 0x49420010;
constexpr uint32_t CL2_TRAILER_B = 0x9A5C1EEA;

struct record_head {
    uint16_t signature;
    uint16_t second;  // CB's entry count
    uint16_t x, y, width, height;
    uint32_t length;  // C or L
};

record_head parse(const BYTE b[CL_RECORD_HEAD]) {
    return record_head{load_u16le(b), load_u16le(b + 2), load_u16le(b + 4), load_u16le(b + 6), load_u16le(b + 8),
                       load_u16le(b + 10), load_u32le(b + 12)};
}

bool geometry_fits(const record_head& h) {
    return h.x < GEOMETRY_LIMIT && h.y < GEOMETRY_LIMIT && h.width != 0 && h.width <= GEOMETRY_LIMIT &&
           h.height != 0 && h.height <= GEOMETRY_LIMIT && (uint32_t)h.x + h.width <= GEOMETRY_LIMIT &&
           (uint32_t)h.y + h.height <= GEOMETRY_LIMIT;
}

// Reads the head of a record at r, which must have more than 16 bytes after it.
bool read_head(bytestream& s, uint32_t r, BYTE head[CL_RECORD_HEAD]) {
    const uint64_t size = s.size();
    if (r >= size || size - r <= CL_RECORD_HEAD) return false;
    s.seek(r, SEEK_FROM_START);
    return s.read(head, CL_RECORD_HEAD) == CL_RECORD_HEAD;
}

void fill_record_info(_pixelinfo* info, const record_head& h, WORD bit_count) {
    info->left = h.x;
    info->top = h.y;
    info->header.biWidth = h.width;
    info->header.biHeight = h.height;
    info->header.biBitCount = bit_count;
}

}  // namespace

cl_kind judge_record_head(const BYTE head[CL_RECORD_HEAD], uint64_t r, uint64_t size, bool followed, uint64_t* end) {
    const record_head h = parse(head);
    if (r >= size || size - r <= CL_RECORD_HEAD || !geometry_fits(h)) return CL_NONE;
    const uint64_t p = r + CL_RECORD_HEAD;
    const uint64_t a = size - p;
    const uint64_t length = h.length;
    switch (h.signature) {
    case CT_SIGNATURE:
        // In 64 bits, so that a C near 2^32 cannot wrap C + 4 and pass.
        return length + 4 < a ? CL_CT : CL_NONE;
    case CF_SIGNATURE:
        if (a < length || (!followed && a != length)) return CL_NONE;
        *end = p + length;
        return CL_CF;
    case CB_SIGNATURE:
        if (h.second == 0 || h.second > MAX_CB_ENTRIES || a <= 3ull * h.second) return CL_NONE;
        if (followed && a < length) return CL_NONE;
        *end = p + length;
        return CL_CB;
    default:
        return CL_NONE;
    }
}

uint64_t ct_mask_length_offset(const BYTE head[CL_RECORD_HEAD]) {
    return CL_RECORD_HEAD + (uint64_t)parse(head).length;
}

bool ct_record_end(const BYTE head[CL_RECORD_HEAD], uint64_t r, uint64_t size, uint32_t m, bool followed,
                   uint64_t* end) {
    const uint64_t c = parse(head).length;
    const uint64_t p = r + CL_RECORD_HEAD;
    const uint64_t room = size - p - c - 4;  // the head passed: c + 4 < size - p
    if (m > room || (!followed && m != room)) return false;
    *end = p + c + 4 + m;
    return true;
}

bool check_ct_record(bytestream& s, cl_header& header, _pixelinfo* info, uint32_t r, uint32_t* end) {
    BYTE head[CL_RECORD_HEAD];
    uint64_t record_end = 0;
    if (!read_head(s, r, head) || judge_record_head(head, r, s.size(), end != nullptr, &record_end) != CL_CT)
        return false;
    const uint64_t mask_length_at = r + ct_mask_length_offset(head);
    s.seek(mask_length_at, SEEK_FROM_START);
    const uint32_t m = s.read_u32le();
    header.mask_offset = (uint32_t)(mask_length_at - r + 4);
    if (!ct_record_end(head, r, s.size(), m, end != nullptr, &record_end)) return false;
    if (end) *end = (uint32_t)record_end;
    s.seek(r + CL_RECORD_HEAD, SEEK_FROM_START);
    if (info) {
        fill_record_info(info, parse(head), 24);
        info->transparent[3] = 0xFF;
    }
    return true;
}

bool check_cf_record(bytestream& s, cl_header&, _pixelinfo* info, uint32_t r, uint32_t* end) {
    BYTE head[CL_RECORD_HEAD];
    uint64_t record_end = 0;
    if (!read_head(s, r, head) || judge_record_head(head, r, s.size(), end != nullptr, &record_end) != CL_CF)
        return false;
    if (end) *end = (uint32_t)record_end;
    if (info) {
        fill_record_info(info, parse(head), 24);
        info->transparent[3] = 0xFF;
    }
    return true;
}

bool check_cb_record(bytestream& s, cl_header&, _pixelinfo* info, uint32_t r, uint32_t* end) {
    BYTE head[CL_RECORD_HEAD];
    uint64_t record_end = 0;
    if (!read_head(s, r, head) || judge_record_head(head, r, s.size(), end != nullptr, &record_end) != CL_CB)
        return false;
    if (end) *end = (uint32_t)record_end;
    const record_head h = parse(head);
    if (info) {
        for (uint32_t i = 0; i < h.second; i++) {
            RGBQUAD& e = info->palette[i];
            e.rgbRed = s.read_byte();
            e.rgbGreen = s.read_byte();
            e.rgbBlue = s.read_byte();
            e.rgbReserved = 0;
        }
        info->palette[CB_TRANSPARENT_INDEX] = RGBQUAD{1, 1, 1, 0};
        info->transparent[0] = CB_TRANSPARENT_INDEX;
        info->transparent[3] = 0;
        fill_record_info(info, h, 8);
    } else {
        s.seek(r + CL_RECORD_HEAD + 3u * h.second, SEEK_FROM_START);
    }
    return true;
}

uint32_t cl2_operand_count(uint8_t c) {
    static const uint8_t counts[16] = {0, 1, 0, 0, 2, 1, 1, 2, 3, 1, 1, 1, 0, 4, 1, 1};
    const uint32_t lo = c & 15;
    return lo == 12 ? (uint32_t)(c >> 4) + 1 : counts[lo];
}

uint32_t cl2_produced(uint8_t c, uint8_t m) {
    const uint32_t hi = c >> 4;
    const uint32_t n = (uint32_t)m * 16 + hi + 1;
    switch (c & 15) {
    case 0: return 0;
    case 1: case 2: case 3: case 12: return hi + 1;
    case 4: case 5: case 6: return 2 * (hi + 1);
    case 7: case 14: case 15: return n;
    case 8: return 2 * n;
    case 9: case 10: case 11: return (((uint32_t)m * 16 + hi) >> 1) + 2;
    default: return 4 * (hi + 1);  // 13
    }
}

int validate_cl2_stream(bytestream& s, uint32_t width, uint32_t height) {
    const uint64_t target = (uint64_t)(width / 8) * height * 4;
    uint64_t produced = 0;
    int ends = 0;
    const int64_t position = s.tell();
    int64_t rest = (int64_t)s.size() - position;
    if (rest <= 0) return CL2_STREAM_INVALID;
    for (;;) {
        const uint8_t c = s.read_byte();
        rest--;
        if ((c & 15) == 0) {
            if (++ends == 4) break;
        } else {
            const uint32_t operands = cl2_operand_count(c);
            if (operands > rest) return CL2_STREAM_INVALID;
            uint8_t m = 0;
            if (operands > 0) m = s.read_byte();
            if (operands > 1) s.seek(operands - 1, SEEK_FROM_CURRENT);
            rest -= operands;
            produced += cl2_produced(c, m);
        }
        if (rest == 0) return CL2_STREAM_INVALID;
    }
    if (s.error() != 0 || produced != target) return CL2_STREAM_INVALID;
    if (rest == 0) return CL2_STREAM_VALID;
    if (rest <= CL2_TRAILER_MIN) return CL2_STREAM_INVALID;
    const uint32_t trailer = s.read_u32le();
    return trailer == CL2_TRAILER_A || trailer == CL2_TRAILER_B ? CL2_STREAM_VALID : CL2_STREAM_INVALID;
}

bool check_cl2_picture(bytestream& s, cl_header&, _pixelinfo* info) {
    const uint32_t size = s.size();
    if (size > CL2_MAX_FILE_SIZE) return false;
    s.seek(0, SEEK_FROM_START);
    for (;;) {
        const int16_t ch = s.get_char();
        if (ch < 0) return false;
        if (ch == 0) break;
    }
    if (s.remaining() < (int32_t)CL2_AFTER_COMMENT) return false;
    int key = CL2_NO_KEY;
    if (s.read_u16le() != 1) {
        key = s.read_byte();
        if (key > 15 && key != CL2_NO_KEY) return false;
    }
    const uint32_t x1 = s.read_u16le(), y1 = s.read_u16le(), x2 = s.read_u16le(), y2 = s.read_u16le();
    // A right edge left of the left one gives a negative width, which the limits below refuse.
    const int64_t width = ((int64_t)x2 - x1) * 8;
    const int64_t height = (int64_t)y2 - y1;
    if (width <= 0 || height <= 0 || width > CL2_SCREEN_WIDTH || height > CL2_SCREEN_HEIGHT ||
        x1 * 8 >= CL2_SCREEN_WIDTH || y1 >= CL2_SCREEN_HEIGHT || x1 * 8 + width > CL2_SCREEN_WIDTH ||
        y1 + height > CL2_SCREEN_HEIGHT)
        return false;
    if (info) {
        uint8_t packed[24];
        s.read(packed, sizeof(packed));
        uint8_t levels[48];
        for (int i = 0; i < 24; i++) {
            levels[2 * i] = (uint8_t)((packed[i] & 15) * 17);
            levels[2 * i + 1] = (uint8_t)((packed[i] >> 4) * 17);
        }
        for (int k = 0; k < 16; k++)
            info->palette[k] = RGBQUAD{levels[3 * k + 2], levels[3 * k + 1], levels[3 * k], 0};
    } else {
        s.seek(24, SEEK_FROM_CURRENT);
    }
    const int64_t q = s.tell();
    if (validate_cl2_stream(s, (uint32_t)width, (uint32_t)height) != CL2_STREAM_VALID) return false;
    s.seek(q, SEEK_FROM_START);
    if (info) {
        info->left = (LONG)(x1 * 8);
        info->top = (LONG)y1;
        if (key == CL2_NO_KEY) {
            info->transparent[3] = 0xFF;
        } else {
            info->transparent[0] = (uint8_t)key;
            info->transparent[3] = 0;
        }
        info->header.biWidth = (LONG)width;
        info->header.biHeight = (LONG)height;
        info->header.biBitCount = 4;
    }
    return true;
}

cl_kind check_cl_picture(bytestream& s, cl_header& header, _pixelinfo* info, cl2_pictures cl2) {
    if (check_ct_record(s, header, info, 0, nullptr))
        header.kind = CL_CT;
    else if (check_cf_record(s, header, info, 0, nullptr))
        header.kind = CL_CF;
    else if (check_cb_record(s, header, info, 0, nullptr))
        header.kind = CL_CB;
    else if (cl2 == cl2_pictures::looked_for && check_cl2_picture(s, header, info))
        header.kind = CL_CL2;
    else
        header.kind = CL_NONE;
    return (cl_kind)header.kind;
}

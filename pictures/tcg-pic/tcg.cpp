// TCG pictures: a 16-byte plain header, then a JPEG or MAG body with every byte complemented.
//
//   0   8 bytes  not examined
//   8   "C-lab"
//   13  2 bytes  not examined
//   15  body kind: 0x00 JPEG (libjpeg), 0xFF a "MAKI02" MAG stream; any other value is not supported
//   16  the body, every byte stored as its complement
//
// Failures: ERR_OPEN when the input cannot be opened; ERR_NOT_SUPPORTED for a wrong header or body kind,
// a MAG header that fails its checks and a broken JPEG; ERR_NO_MEMORY; ERR_CANCELLED.
#include <cstring>

#include "frames.h"
#include "jpeg_glue.h"
#include "mag.h"

// A stream that returns every byte complemented once `invert` is set.
class invert_bytestream : public bytestream {
public:
    explicit invert_bytestream(_callbackinfo* cb) : bytestream(cb) {}

    uint8_t read_byte() override {
        uint8_t b = bytestream::read_byte();
        return invert ? (uint8_t)(255 - b) : b;
    }
    int16_t get_char() override {
        int16_t c = bytestream::get_char();
        return invert && c >= 0 ? (int16_t)(255 - c) : c;
    }
    uint16_t read_u16le() override {
        if (!invert) return bytestream::read_u16le();
        uint16_t lo = read_byte();
        uint16_t hi = read_byte();
        return (uint16_t)(lo | hi << 8);
    }
    uint16_t read_u16be() override {
        if (!invert) return bytestream::read_u16be();
        uint16_t hi = read_byte();
        uint16_t lo = read_byte();
        return (uint16_t)(hi << 8 | lo);
    }
    uint32_t read(void* dst, uint32_t n) override {
        uint32_t got = bytestream::read(dst, n);
        if (invert)
            for (uint32_t i = 0; i < got; i++) ((uint8_t*)dst)[i] = (uint8_t)~((uint8_t*)dst)[i];
        return got;
    }

    bool invert = false;
};

namespace {

enum : uint8_t { BODY_JPEG = 0x00, BODY_MAG = 0xFF };

// Reads the plain 16-byte header; the body kind, or 1 (no body kind) when the header is not a TCG header.
int read_tcg_header(invert_bytestream& s) {
    uint8_t header[16];
    if (s.read(header, sizeof(header)) != sizeof(header) || memcmp(header + 8, "C-lab", 5) != 0) return 1;
    if (header[15] != BODY_JPEG && header[15] != BODY_MAG) return 1;
    return header[15];
}

struct tcg_format {
    using stream_type = invert_bytestream;
    static constexpr unsigned options = FRAME_SINGLE_HOOK;

    // The header decides the body's reader; the check and the decode are each that reader's own.
    static ERRCODE read_picture(invert_bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits,
                                bool decode) {
        int kind = read_tcg_header(s);
        s.invert = true;
        if (kind == BODY_JPEG) return decode ? jpeg_decode_stream(s, cb, info, bits) : jpeg_check_stream(s);
        if (kind != BODY_MAG) return ERR_NOT_SUPPORTED;
        magdata m;
        if (!read_mag_header(s, m, decode)) return ERR_NOT_SUPPORTED;
        if (!decode) return ERR_OK;
        mag_fill_pixelinfo(m, info);
        ERRCODE r = mag_decode_picture(m, info, cb, bits);
        mag_free(m);
        return r;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(tcg_format)

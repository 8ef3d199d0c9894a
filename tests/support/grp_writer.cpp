// GRP, CGR and IEL1 files.
#include "grp_writer.h"

#include "lzss_writer.h"

namespace {

// Each entry is written R, G, B from 0xRRGGBB, missing ones as 0; with_spare adds a fourth 0x99
// byte, so the table is 1024 bytes rather than 768.
void put_rgb(bytes& f, const std::vector<uint32_t>& palette, bool with_spare) {
    for (size_t i = 0; i < 256; i++) {
        uint32_t c = i < palette.size() ? palette[i] : 0;
        f.push_back((uint8_t)(c >> 16));
        f.push_back((uint8_t)(c >> 8));
        f.push_back((uint8_t)c);
        if (with_spare) f.push_back(0x99);
    }
}

}  // namespace

bytes make_grp(uint16_t depth, uint32_t width, uint32_t height, const std::vector<uint32_t>& palette,
               const bytes& rows) {
    bytes f;
    put_str(f, "GRP");
    put_u16le(f, depth);
    // Only depth 8 carries a palette; at 24 the width follows the depth directly.
    if (depth == 8) put_rgb(f, palette, false);
    put_u32le(f, width);
    put_u32le(f, height);
    f.insert(f.end(), rows.begin(), rows.end());
    return f;
}

bytes make_cgr(uint32_t width, uint32_t height, const std::vector<uint32_t>& palette, const bytes& rows) {
    bytes f;
    put_rgb(f, palette, true);
    // The 1024-byte palette is padded with 0x44 up to 1536, giving the 512 unread bytes.
    f.resize(1536, 0x44);
    put_u32le(f, width);
    put_u32le(f, height);
    put_u32le(f, 0x12345678);
    f.insert(f.end(), rows.begin(), rows.end());
    return f;
}

bytes iel_pack(const bytes& data, int64_t announced) {
    bytes f;
    put_str(f, "IEL1");
    // A negative announced size writes the data's real length.
    put_u32le(f, announced < 0 ? (uint32_t)data.size() : (uint32_t)announced);
    lzss_writer_params lz;
    lz.mode = LZSS_POSITION_LENGTH_LOW;
    lz.start = LZSS_RING_START;
    lz.fill = 0x20;
    bytes packed = lzss_pack(data, lz);
    f.insert(f.end(), packed.begin(), packed.end());
    return f;
}

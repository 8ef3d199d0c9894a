// The GWD check: the bare picture first, then the container and its trailing records.
#include "gwd_check.h"

#include "checked.h"

namespace {

constexpr uint32_t GWD_HEADER_SIZE = 8;
constexpr uint32_t MAX_SIDE = 0x7FFF;

enum class walk { last_byte, early_end, ran_out };

// The trailing records from pos: a block of `lead` bytes, then records (a byte 1, `part` bytes, a byte G1 with
// 16 bytes when it is 1, a byte G2 likewise), then a final byte other than 1. Every part must leave at least one
// byte after it.
walk walk_records(bytestream& s, uint64_t pos, uint32_t lead, uint32_t part) {
    const uint64_t size = s.size();
    auto advance = [&](uint64_t n) {
        if (pos >= size || size - pos <= n) return false;
        pos += n;
        return true;
    };
    auto byte_at = [&](uint64_t at) {
        s.seek(at, SEEK_FROM_START);
        return s.read_byte();
    };
    if (!advance(lead)) return walk::ran_out;
    // Each record takes at least 15 bytes of the stream, so the walk ends.
    for (;;) {
        if (byte_at(pos) != 1) return pos + 1 == size ? walk::last_byte : walk::early_end;
        if (!advance(1 + part)) return walk::ran_out;
        const uint8_t g1 = byte_at(pos);
        if (!advance(1) || (g1 == 1 && !advance(16))) return walk::ran_out;
        const uint8_t g2 = byte_at(pos);
        if (!advance(1) || (g2 == 1 && !advance(16))) return walk::ran_out;
    }
}

}  // namespace

bool check_gwd_header(bytestream& s, uint64_t length, uint32_t* width, uint32_t* height, uint32_t* depth) {
    if (length <= GWD_HEADER_SIZE) return false;
    if (s.read_byte() != 'G' || s.read_byte() != 'W' || s.read_byte() != 'D') return false;
    *width = s.read_u16be();
    *height = s.read_u16be();
    *depth = s.read_byte();
    return *width >= 1 && *width <= MAX_SIDE && *height >= 1 && *height <= MAX_SIDE && (*depth == 8 || *depth == 24);
}

bool check_gwd(bytestream& s, gwd_info& gwd, _pixelinfo* info) {
    const uint64_t size = s.size();
    uint32_t width = 0, height = 0, depth = 0;
    gwd = gwd_info{};
    s.seek(0, SEEK_FROM_START);
    bool ok = check_gwd_header(s, size, &width, &height, &depth) && depth == 24;
    if (!ok) {
        s.seek(0, SEEK_FROM_START);
        const uint32_t l1 = s.read_u32le();
        // 4 + L1 < size: the flag byte lies inside the stream.
        if (size < 4 || l1 <= GWD_HEADER_SIZE || (uint64_t)l1 >= size - 4) return false;
        if (!check_gwd_header(s, l1, &width, &height, &depth) || depth != 24) return false;
        gwd.colour_length = l1;
        uint64_t pos = 4 + (uint64_t)l1;
        s.seek(pos, SEEK_FROM_START);
        pos++;
        if (s.read_byte() == 1) {
            gwd.alpha = true;
            const uint32_t l2 = s.read_u32le();
            // The alpha picture must end before the stream does.
            uint64_t alpha_end = saturating_add(pos + 4, l2);
            if (l2 <= GWD_HEADER_SIZE || alpha_end >= size) return false;
            uint32_t aw = 0, ah = 0, ad = 0;
            if (!check_gwd_header(s, l2, &aw, &ah, &ad) || ad != 8 || aw != width || ah != height) return false;
            pos = alpha_end;
        }
        const walk w = walk_records(s, pos, 32, 12);
        if (w == walk::last_byte)
            gwd.variant = GWD_CONTAINER_12;
        else if (w == walk::early_end && walk_records(s, pos, 8, 8) == walk::last_byte)
            gwd.variant = GWD_CONTAINER_8;
        else
            return false;
    }
    if (info) {
        info->header.biWidth = (LONG)width;
        info->header.biHeight = (LONG)height;
    }
    return true;
}

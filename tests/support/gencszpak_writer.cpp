// The size-table LZSS archive writer and its LZSS packer.
#include "gencszpak_writer.h"

bytes gencszpak_pack(const bytes& data) {
    uint8_t ring[4096] = {};
    bool written[4096] = {};
    unsigned pos = 0xFEE;
    bytes out;
    size_t i = 0;
    while (i < data.size()) {
        const size_t flag_at = out.size();
        out.push_back(0);
        uint8_t literal_bits = 0;
        for (int bit = 0; bit < 8 && i < data.size(); bit++) {
            const size_t max_len = data.size() - i < 18 ? data.size() - i : 18;
            unsigned best_len = 0, best_src = 0;
            for (unsigned src = 0; src < 4096 && max_len >= 3; src++) {
                if (!written[src] || ring[src] != data[i]) continue;
                unsigned len = 0;
                for (; len < max_len; len++) {
                    const unsigned s = (src + len) & 0xFFF;
                    // A copy that overlaps its own output reads back what it wrote.
                    const unsigned back = (s - pos) & 0xFFF;
                    uint8_t c;
                    if (back < len)
                        c = data[i + back];
                    else if (written[s])
                        c = ring[s];
                    else
                        break;
                    if (c != data[i + len]) break;
                }
                if (len > best_len) {
                    best_len = len;
                    best_src = src;
                    if (len == max_len) break;
                }
            }
            unsigned n = 1;
            if (best_len >= 3) {
                out.push_back((uint8_t)(best_src & 0xFF));
                out.push_back((uint8_t)(((best_src >> 4) & 0xF0) | (best_len - 3)));
                n = best_len;
            } else {
                literal_bits |= (uint8_t)(1u << bit);
                out.push_back(data[i]);
            }
            for (unsigned k = 0; k < n; k++) {
                ring[pos] = data[i++];
                written[pos] = true;
                pos = (pos + 1) & 0xFFF;
            }
        }
        out[flag_at] = (uint8_t)~literal_bits;
    }
    return out;
}

bytes gencszpak_member(gencszpak_kind kind, const bytes& data) {
    bytes out;
    switch (kind) {
    case gencszpak_kind::stored:
        return data;
    case gencszpak_kind::type_a:
        put_u16le(out, 1);
        break;
    case gencszpak_kind::type_b:
        put_u16le(out, 1);
        put_u32le(out, (uint32_t)data.size());
        break;
    case gencszpak_kind::type_c:
        put_u16le(out, 0);
        put_u32le(out, (uint32_t)data.size());
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
    bytes packed = gencszpak_pack(data);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

bytes gencszpak_archive(const std::vector<bytes>& slots) {
    bytes out;
    put_u32le(out, (uint32_t)slots.size());
    for (const bytes& m : slots) put_u32le(out, (uint32_t)m.size());
    for (const bytes& m : slots) out.insert(out.end(), m.begin(), m.end());
    return out;
}

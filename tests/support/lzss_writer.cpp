// A small greedy LZSS encoder for tests, mirroring the ring the decoder keeps.
#include "lzss_writer.h"

#include <cstring>

bytes lzss_pack(const bytes& data, const lzss_writer_params& p) {
    uint8_t ring[4096];
    bool written[4096] = {};
    if (p.ring)
        memcpy(ring, p.ring, sizeof(ring));
    else
        memset(ring, p.fill, sizeof(ring));
    unsigned pos = (unsigned)p.start & 0xFFF;
    bytes out;
    size_t i = 0;
    int last_group_items = 8;  // items in the last flag group written
    while (i < data.size()) {
        size_t flag_at = out.size();
        out.push_back(0);
        uint8_t flags = 0;
        last_group_items = 0;
        for (int bit = 0; bit < 8 && i < data.size(); bit++, last_group_items++) {
            // Find the longest match by simulating the copy against the ring as it would be written.
            unsigned best_len = 0, best_src = 0;
            if (!p.literals_only) {
                size_t max_len = data.size() - i < 18 ? data.size() - i : 18;
                for (unsigned src = 0; src < 4096 && max_len >= 3; src++) {
                    uint8_t sim[18];
                    unsigned len = 0;
                    for (; len < max_len; len++) {
                        unsigned s = (src + len) & 0xFFF;
                        // Bytes written by this copy itself are read back when the copy overlaps.
                        unsigned back = (s - pos) & 0xFFF;
                        if (back >= len && p.written_only && !written[s]) break;
                        uint8_t c = back < len ? sim[back] : ring[s];
                        if (c != data[i + len]) break;
                        sim[len] = c;
                    }
                    if (len > best_len) {
                        best_len = len;
                        best_src = src;
                        if (len == max_len) break;
                    }
                }
            }
            // The word 0xFFFF is the end mark of layout 3: one byte shorter is a reference all the same.
            if (p.mode == 3 && best_src == 0xFFF && best_len == 18) best_len = 17;
            if (best_len >= 3) {
                unsigned l = best_len - 3;
                if (p.mode == LZSS_POSITION_LENGTH_LOW) {
                    out.push_back((uint8_t)(best_src & 0xFF));
                    out.push_back((uint8_t)(((best_src >> 4) & 0xF0) | l));
                } else if (p.mode == LZSS_DISTANCE_WORD) {
                    unsigned back = (pos - best_src) & 0xFFF;
                    unsigned w = back << 4 | l;
                    out.push_back((uint8_t)(w & 0xFF));
                    out.push_back((uint8_t)(w >> 8));
                } else if (p.mode == LZSS_POSITION_LENGTH_HIGH) {
                    out.push_back((uint8_t)(best_src & 0xFF));
                    out.push_back((uint8_t)((l << 4) | ((best_src >> 8) & 0x0F)));
                } else {
                    unsigned w = best_src << 4 | l;
                    out.push_back((uint8_t)(w & 0xFF));
                    out.push_back((uint8_t)(w >> 8));
                }
                for (unsigned k = 0; k < best_len; k++) {
                    written[pos] = true;
                    ring[pos] = data[i++];
                    pos = (pos + 1) & 0xFFF;
                }
            } else {
                flags |= (uint8_t)(1u << bit);
                out.push_back(data[i]);
                written[pos] = true;
                ring[pos] = data[i++];
                pos = (pos + 1) & 0xFFF;
            }
        }
        out[flag_at] = p.invert_flags ? (uint8_t)~flags : flags;
    }
    if (p.end_word) {
        // A clear flag bit: in the last group when it has room, else in a group of its own.
        if (last_group_items == 8) out.push_back(p.invert_flags ? 0xFF : 0x00);
        out.push_back(0xFF);
        out.push_back(0xFF);
    }
    return out;
}

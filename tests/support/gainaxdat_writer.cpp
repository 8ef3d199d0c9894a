// GAINAX DAT files for tests and samples.
//
// The plug-in's dry run refuses references to ring bytes that nothing has written (except just below the
// start position), so this packer copies only from bytes it has already put out, as real packers do.
#include "gainaxdat_writer.h"

namespace {

constexpr size_t RING = 4096;
constexpr size_t START = 0xFEE;
constexpr size_t MAX_LEN = 18;
// A source this close behind is never overwritten while a copy of up to 18 bytes runs.
constexpr size_t WINDOW = RING - MAX_LEN;

bytes pack_written_only(const bytes& data) {
    bytes out;
    size_t i = 0;
    while (i < data.size()) {
        size_t flag_at = out.size();
        out.push_back(0);
        for (int bit = 0; bit < 8 && i < data.size(); bit++) {
            size_t best_len = 0, best_from = 0;
            size_t first = i > WINDOW ? i - WINDOW : 0;
            for (size_t j = first; j < i; j++) {
                size_t len = 0;
                // Overlapping copies read what they have just written, which is data[j + len] here too.
                while (len < MAX_LEN && i + len < data.size() && data[j + len] == data[i + len]) len++;
                if (len > best_len) {
                    best_len = len;
                    best_from = j;
                }
            }
            if (best_len >= 3) {
                size_t src = (START + best_from) % RING;
                out.push_back((uint8_t)(src & 0xFF));
                out.push_back((uint8_t)(((src >> 4) & 0xF0) | (best_len - 3)));
                i += best_len;
            } else {
                out[flag_at] |= (uint8_t)(1u << bit);
                out.push_back(data[i++]);
            }
        }
    }
    return out;
}

}  // namespace

bytes make_gainaxdat(const bytes& bmp_file, int64_t announced) {
    bytes out;
    put_u32le(out, announced < 0 ? (uint32_t)bmp_file.size() : (uint32_t)announced);
    bytes packed = pack_written_only(bmp_file);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

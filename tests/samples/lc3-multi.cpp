// Sample LC3 file: a sunset in 15-bit colour with a round mask that fades out at its edge.
#include "bitcoded_scenes.h"
#include "leaf_writer.h"
#include "samples.h"

VMX_SAMPLES(lc3_multi, "lc3-multi") {
    const int w = 64, h = 40;
    bytes bgr = sunset_bgr(w, h);
    std::vector<uint16_t> words;
    for (size_t i = 0; i < bgr.size(); i += 3)
        words.push_back((uint16_t)(bgr[i] >> 3 | (bgr[i + 1] >> 3) << 5 | (bgr[i + 2] >> 3) << 10));
    bytes mask;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            int dx = x - w / 2, dy = (y - h / 2) * w / h, d2 = dx * dx + dy * dy;
            int r = w / 2 - 2;
            mask.push_back((uint8_t)(d2 <= (r - 8) * (r - 8) ? 31 : d2 >= r * r ? 0 : 31 * (r * r - d2) / (r * r - (r - 8) * (r - 8))));
        }
    }
    return {{"sunset.LC3", lc3_file(0, 0, w, h, leaf_lzss_pack(leaf_rows8(mask, w, h), leaf_rows_format()),
                                    leaf_lzss_pack(leaf_rows555(words, w, h), leaf_rows_format()))}};
}

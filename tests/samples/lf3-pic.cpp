// Sample LF3 picture: a sunset in 15-bit colour.
#include "bitcoded_scenes.h"
#include "leaf_writer.h"
#include "samples.h"

VMX_SAMPLES(lf3_pic, "lf3-pic") {
    bytes bgr = sunset_bgr(64, 40);
    std::vector<uint16_t> words;
    // Packs each blue, green, red triple into 15 bits from the top five bits of each: blue in bits
    // 0-4, green in 5-9, red in 10-14.
    for (size_t i = 0; i < bgr.size(); i += 3)
        words.push_back((uint16_t)(bgr[i] >> 3 | (bgr[i + 1] >> 3) << 5 | (bgr[i + 2] >> 3) << 10));
    return {{"sunset.LF3", lf3_file(0, 0, 64, 40, leaf_lzss_pack(leaf_rows555(words, 64, 40), leaf_rows_format()))}};
}

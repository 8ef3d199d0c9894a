// Sample InterHeart CG pictures: the sunset at depths 8, 16 and 32, tall enough for several bands.
#include "bitcoded_scenes.h"
#include "interheart_writer.h"
#include "samples.h"

VMX_SAMPLES(interheartcg_pic, "interheartcg-pic") {
    const uint16_t w = 40, h = 150;
    ihcg_picture indexed;
    indexed.width = w;
    indexed.height = h;
    indexed.depth = 8;
    indexed.palette = sunset_palette(256);
    indexed.rows = sunset_indices(w, h, 256);
    const bytes bgr = sunset_bgr(w, h);
    // Both copies keep the size but drop the palette and rows, which the loop below refills.
    ihcg_picture words = indexed, triples = indexed;
    words.depth = 16;
    triples.depth = 32;
    words.palette.clear();
    triples.palette.clear();
    words.rows.clear();
    triples.rows.clear();
    for (size_t i = 0; i < bgr.size(); i += 3) {
        // bgr holds blue, green, red; this packs 5-6-5 with red on top, so pure red gives 0xF800.
        uint32_t v = (uint32_t)(bgr[i + 2] >> 3) << 11 | (uint32_t)(bgr[i + 1] >> 2) << 5 | (bgr[i] >> 3);
        // The 16-bit word is stored high byte first.
        words.rows.insert(words.rows.end(), {(uint8_t)(v >> 8), (uint8_t)v});
        // Each pixel takes three bytes, red first, though the depth is 32.
        triples.rows.insert(triples.rows.end(), {bgr[i + 2], bgr[i + 1], bgr[i]});
    }
    return {
        {"sunset-8.CG", make_ihcg(indexed)}, {"sunset-16.CG", make_ihcg(words)}, {"sunset-32.CG", make_ihcg(triples)}};
}

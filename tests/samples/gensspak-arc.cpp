// Sample whole-archive LZSS archives: a packed one holding a TIM picture, a bitmap, a sound and a text (its
// directory listed out of offset order), and a stored one holding a bitmap and a text.
#include "archive_samples.h"
#include "gensspak_writer.h"
#include "samples.h"
#include "tim_writer.h"

VMX_SAMPLES(gensspak_arc, "gensspak-arc") {
    tim_fields tim;
    tim.mode = 2;
    tim.clut = false;
    tim.units = 16;
    tim.height = 12;
    std::vector<uint16_t> words;
    for (uint32_t y = 0; y < 12; y++)
        for (uint32_t x = 0; x < 16; x++) words.push_back(x == y ? 0 : tim_word(x * 2, y * 2, 31 - x));
    tim.rows = tim_rows15(words);
    const std::vector<bytes> packed = {gensspak_pack(tim_file(tim)), gensspak_pack(sample_bitmap_8bit()),
                                       gensspak_pack(sample_wave()), gensspak_pack(sample_text())};
    return {{"packed.LPK", gensspak_archive(packed, {0, 2, 3, 1})},
            {"stored.DAT", gensspak_archive({sample_bitmap_24bit(), sample_text()})}};
}

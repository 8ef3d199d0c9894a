// Sample Leaf PAK3 archive: a stored text, a bitmap behind a chunk header, a packed bitmap, a packed LeafGRP2
// picture and a LeafSPR2 sprite file without extensions (named by content), and a sound named ".WAV".
#include "archive_samples.h"
#include "leaf_tiles_writer.h"
#include "leafpak_writer.h"
#include "samples.h"

VMX_SAMPLES(leafpak3_arc, "leafpak3-arc") {
    std::vector<uint16_t> colour;
    for (int row = 0; row < 16; row++)
        for (int x = 0; x < 24; x++) colour.push_back(rgb15(x + 4, row * 2, 31 - x));
    const bytes picture = make_leafgrp2(24, 16, colour, nullptr);
    const bytes sprites = make_leafspr2({0, 1}, {{0, 0, 8, 6, std::vector<uint16_t>(48, rgb15(31, 20, 0))},
                                                 {-3, 2, 6, 6, std::vector<uint16_t>(36, rgb15(0, 12, 31))}});
    const bytes sunset = sample_bitmap_8bit();
    return {{"data.PAK", leafpak3_archive({{"README.TXT", sample_text()},
                                            {"LEAVES.BMP", leafpak3_wrapped(sample_bitmap_24bit())},
                                            {"SUNSET.BMP", leafpak3_packed(leafpak3_code(sunset), (uint32_t)sunset.size(), 1)},
                                            {"EVENING", leafpak3_packed(leafpak3_code(picture), (uint32_t)picture.size())},
                                            {"STARS", leafpak3_wrapped(sprites)},
                                            {"CHIME", sample_wave()}})}};
}

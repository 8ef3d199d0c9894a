// Sample Leaf PAK2 archive: SUNSET.BMP packed, a record not in use, README.TXT stored and LEAVES.BMP packed.
// Its packed members unpack alike in every ExpandMode: each is shorter than the smaller ring.
#include "archive_samples.h"
#include "leafpak_writer.h"
#include "samples.h"

VMX_SAMPLES(leafpak2_arc, "leafpak2-arc") {
    const bytes sunset = sample_bitmap_8bit(), leaves = sample_bitmap_24bit();
    return {{"pictures.PAK", leafpak2_archive({{"SUNSET.BMP", leafpak2_member(leafpak2_code(sunset, 2), (uint32_t)sunset.size()), 1},
                                              {"OLD.BMP", {}, 1},
                                              {"README.TXT", sample_text(), 0},
                                              {"LEAVES.BMP", leafpak2_member(leafpak2_code(leaves, 2), (uint32_t)leaves.size()), 1}})}};
}

// Sample path-entry archive: a bitmap two directories deep, a sound and a text.
#include "archive_samples.h"
#include "path_archive_writer.h"
#include "samples.h"

VMX_SAMPLES(egodat_arc, "egodat-arc") {
    return {{"ego.DAT", egodat_archive({{"BG\\NIGHT\\SKY.BMP", sample_bitmap_24bit(), 0},
                                        {"SE\\CHIME.WAV", sample_wave(), 3},
                                        {"README.TXT", sample_text(), 0}})}};
}

// Sample Elf DAT3 archive: two pictures and a sound behind a table scrambled with a rotation and a running key.
#include "archive_samples.h"
#include "samples.h"
#include "short_entry_writer.h"

VMX_SAMPLES(elfdat3_arc, "elfdat3-arc") {
    return {{"archive.DAT", elfdat3_archive({{"AUTUMN.BMP", sample_bitmap_8bit()},
                                             {"LEAVES.BMP", sample_bitmap_24bit()},
                                             {"CHIME.WAV", sample_wave()}})}};
}

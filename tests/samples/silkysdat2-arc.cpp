// Sample Silky DAT2 archive: a picture, a text and a sound behind a table XORed with a running key.
#include "archive_samples.h"
#include "samples.h"
#include "short_entry_writer.h"

VMX_SAMPLES(silkysdat2_arc, "silkysdat2-arc") {
    return {{"archive.DAT", silkysdat2_archive({{"AUTUMN.BMP", sample_bitmap_8bit()},
                                                {"README.TXT", sample_text()},
                                                {"CHIME.WAV", sample_wave()}})}};
}

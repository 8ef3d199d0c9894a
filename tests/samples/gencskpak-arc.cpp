// Sample offset-table archive: a bitmap, a PL4 sunset, a sound and a text; extracted they are
// pictures-00001.BMP, -00002.PL4, -00003.WAV and -00004.
#include "archive_samples.h"
#include "bitcoded_scenes.h"
#include "offset_table_writer.h"
#include "pl4_writer.h"
#include "samples.h"

VMX_SAMPLES(gencskpak_arc, "gencskpak-arc") {
    pl4_fields f;
    f.type = 1;
    f.width_units = 8;
    f.height = 40;
    pl4_set_levels(f, sunset_palette(16));
    const bytes pl4 = pl4_file(f, pl4_encode_bits(sunset_indices(64, 40, 16), 8, 40));
    return {{"pictures.GRC", gencskpak_archive({sample_bitmap_8bit(), pl4, sample_wave(), sample_text()})}};
}

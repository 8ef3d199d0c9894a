// Sample Mink archive: a GPP sunset, a sound and a text; extracted they are scenes-00001.GPP, -00002.WAV and
// -00003.
#include "archive_samples.h"
#include "bitcoded_scenes.h"
#include "gpp_writer.h"
#include "offset_table_writer.h"
#include "samples.h"

VMX_SAMPLES(minkarc_arc, "minkarc-arc") {
    gpp_fields f;
    f.width = 64;
    f.height = 40;
    f.palette = gpp_palette_of(sunset_palette(16));
    const bytes gpp = gpp_file(f, gpp_encode(sunset_indices(64, 40, 16), 64, 40));
    return {{"scenes.ARC", minkarc_archive({gpp, sample_wave(), sample_text()})}};
}

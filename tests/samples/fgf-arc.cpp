// Sample FGF archives, one of each layout: numbered members (a PNG-signed member and a text) and named ones with
// a repeated name.
#include "archive_samples.h"
#include "samples.h"
#include "table_archive_writer.h"

VMX_SAMPLES(fgf_arc, "fgf-arc") {
    bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    return {{"pics.FGF", fgf_numbered_archive({png, sample_text(), sample_bitmap_8bit()})},
            {"named.FGF", fgf_named_archive({{"SUNSET.BMP", sample_bitmap_8bit()},
                                             {"SUNSET.BMP", sample_bitmap_24bit()},
                                             {"README.TXT", sample_text()}})}};
}

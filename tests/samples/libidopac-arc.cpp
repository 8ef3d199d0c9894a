// Sample PAC LZSS archive: two bitmaps and a text, each packed with the common LZSS.
#include "archive_samples.h"
#include "libidopac_writer.h"
#include "samples.h"

VMX_SAMPLES(libidopac_arc, "libidopac-arc") {
    return {{"pictures.ARC", libidopac_archive({libidopac_member("SUNSET.BMP", sample_bitmap_8bit()),
                                                libidopac_member("README.TXT", sample_text()),
                                                libidopac_member("LEAVES.BMP", sample_bitmap_24bit())})}};
}

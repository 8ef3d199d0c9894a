// Sample MRG archive: two bitmaps packed with LZSS and a stored text, behind a scrambled directory.
#include "archive_samples.h"
#include "mrg_writer.h"
#include "samples.h"

VMX_SAMPLES(mrg_arc, "mrg-arc") {
    return {{"pictures.MRG", mrg_archive({mrg_packed("SUNSET.BMP", sample_bitmap_8bit()),
                                          mrg_stored("README.TXT", sample_text()),
                                          mrg_packed("LEAVES.BMP", sample_bitmap_24bit())},
                                         5, 9)}};
}

// Sample FA2 archive: two packed bitmaps and a stored text, behind a packed directory.
#include "archive_samples.h"
#include "fa2_writer.h"
#include "samples.h"

VMX_SAMPLES(fa2_arc, "fa2-arc") {
    return {{"pictures.FA2", fa2_archive({fa2_packed("SUNSET.BMP", sample_bitmap_8bit()),
                                          fa2_stored("README.TXT", sample_text()),
                                          fa2_packed("LEAVES.BMP", sample_bitmap_24bit())},
                                         true)}};
}

// Sample FKLIB archive: two bitmaps and a text under names with several dots.
#include "archive_samples.h"
#include "samples.h"
#include "table_archive_writer.h"

VMX_SAMPLES(customta_arc, "customta-arc") {
    return {{"data.TA", fklib_archive({{"bg.sunset.bmp", sample_bitmap_8bit()},
                                       {"bg.leaves.bmp", sample_bitmap_24bit()},
                                       {"read.me.txt", sample_text()}})}};
}

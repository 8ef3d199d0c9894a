// Sample FL1 archive: two bitmaps with "PD" heads over LZSS and a stored text.
#include "archive_samples.h"
#include "fl1_writer.h"
#include "samples.h"

VMX_SAMPLES(aarufl1_arc, "aarufl1-arc") {
    return {{"pictures.FL1", fl1_archive({{"SUNSET.BMP", fl1_packed(sample_bitmap_8bit())},
                                          {"README.TXT", sample_text()},
                                          {"LEAVES.BMP", fl1_packed(sample_bitmap_24bit())}})}};
}

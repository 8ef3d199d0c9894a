// Sample split-file Elf ARC archive, its table under the second index scheme: a bitmap in three parts and a text
// in one, the bitmap's parts around the text's; extracted they are SUNSET.BMP and README.TXT.
#include "archive_samples.h"
#include "elfarc_writer.h"
#include "samples.h"

VMX_SAMPLES(elfarc4dj_arc, "elfarc4dj-arc") {
    const archive_members picture = elfarc_split_file("SUNSET", "BMP", sample_bitmap_8bit(), {600, 1300});
    const archive_members text = elfarc_split_file("README", "TXT", sample_text(), {});
    return {{"split.ARC", elfarc_archive({picture[0], picture[1], text[0], picture[2]}, 20, 2)}};
}

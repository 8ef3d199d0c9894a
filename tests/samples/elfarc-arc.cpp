// Sample Elf ARC archive of the "KAKYUSEI.ARC" kind: two pictures and a text behind a scrambled table.
#include "archive_samples.h"
#include "samples.h"
#include "short_entry_writer.h"

VMX_SAMPLES(elfarc_arc, "elfarc-arc") {
    return {{"KAKYUSEI.ARC", elfarc_archive({{"AUTUMN.BMP", sample_bitmap_8bit()},
                                             {"LEAVES.BMP", sample_bitmap_24bit()},
                                             {"README.TXT", sample_text()}})}};
}

// Sample Silky DAT3 archive: two pictures and a text behind a plain table of 19-byte entries.
#include "archive_samples.h"
#include "samples.h"
#include "short_entry_writer.h"

VMX_SAMPLES(silkysdat3_arc, "silkysdat3-arc") {
    return {{"archive.DAT", silkysdat3_archive({{"AUTUMN.BMP", sample_bitmap_8bit()},
                                                {"LEAVES.BMP", sample_bitmap_24bit()},
                                                {"README.TXT", sample_text()}})}};
}

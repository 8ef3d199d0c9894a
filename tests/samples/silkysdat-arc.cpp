// Sample Silky DAT archive: AUTUMN.BMP, an empty slot, LEAVES.BMP and README.TXT behind a chained directory.
#include "archive_samples.h"
#include "samples.h"
#include "silkysdat_writer.h"

VMX_SAMPLES(silkysdat_arc, "silkysdat-arc") {
    return {{"archive.DAT", silkysdat_archive({{"AUTUMN.BMP", sample_bitmap_8bit()},
                                               {"", {}},
                                               {"LEAVES.BMP", sample_bitmap_24bit()},
                                               {"README.TXT", sample_text()}})}};
}

// Sample Elf ARC archives of 20-byte entries: as stored, under the first index scheme and permuted; each holds
// SUNSET.BMP, LEAVES.BMP and README.TXT.
#include "archive_samples.h"
#include "elfarc_writer.h"
#include "samples.h"

VMX_SAMPLES(elfarc2_arc, "elfarc2-arc") {
    return {{"plain.ARC", elfarc_archive(sample_members(), 12)},
            {"xor.ARC", elfarc_archive(sample_members(), 12, 1)},
            {"permuted.ARC", elfarc2_permuted_archive(sample_members())}};
}

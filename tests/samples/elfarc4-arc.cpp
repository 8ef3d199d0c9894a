// Sample Elf ARC archives of stored members: 28-byte entries under the first index scheme, and 24-byte
// entries as stored; each holds SUNSET.BMP, LEAVES.BMP and README.TXT.
#include "archive_samples.h"
#include "elfarc_writer.h"
#include "samples.h"

VMX_SAMPLES(elfarc4_arc, "elfarc4-arc") {
    return {{"wide.ARC", elfarc_archive(sample_members(), 20, 1)}, {"narrow.EAC", elfarc_archive(sample_members(), 16)}};
}

// Sample DOARC2 archive: two small bitmaps and a text, for extracting and then decoding the pictures.
#include "archive_samples.h"
#include "name12_writer.h"
#include "samples.h"

VMX_SAMPLES(doarc2_arc, "doarc2-arc") { return {{"pictures.DAT", doarc2_archive(sample_members())}}; }

// Sample DOARC3 archive: two small bitmaps and a text, for extracting and then decoding the pictures.
#include "archive_samples.h"
#include "name12_writer.h"
#include "samples.h"

VMX_SAMPLES(doarc3_arc, "doarc3-arc") { return {{"pictures.DAT", doarc3_archive(sample_members())}}; }

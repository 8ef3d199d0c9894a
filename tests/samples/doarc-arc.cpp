// Sample DOARC archive: two small bitmaps and a text, for extracting and then decoding the pictures.
#include "archive_samples.h"
#include "name12_writer.h"
#include "samples.h"

VMX_SAMPLES(doarc_arc, "doarc-arc") { return {{"pictures.ARC", doarc_archive(sample_members())}}; }

// Sample PBX archive: two small bitmaps and a text, for extracting and then decoding the pictures.
#include "archive_samples.h"
#include "pbx_writer.h"
#include "samples.h"

VMX_SAMPLES(pbx_arc, "pbx-arc") { return {{"pictures.PBX", pbx_archive(sample_members())}}; }

// Sample FPA archive: two small bitmaps and a text, for extracting and then decoding the pictures.
#include "archive_samples.h"
#include "fpa_writer.h"
#include "samples.h"

VMX_SAMPLES(fpa_arc, "fpa-arc") { return {{"pictures.FPA", fpa_archive(sample_members())}}; }

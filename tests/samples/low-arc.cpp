// Sample LOW archive: two small bitmaps and a text, for extracting and then decoding the pictures.
#include "archive_samples.h"
#include "low_writer.h"
#include "samples.h"

VMX_SAMPLES(low_arc, "low-arc") { return {{"pictures.LOW", low_archive(sample_members())}}; }

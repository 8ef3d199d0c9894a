// Sample HAD archive: two small bitmaps and a text, for extracting and then decoding the pictures.
#include "archive_samples.h"
#include "record24_writer.h"
#include "samples.h"

VMX_SAMPLES(had_arc, "had-arc") { return {{"pictures.HAD", had_archive(sample_members())}}; }

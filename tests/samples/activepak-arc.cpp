// Sample Active PAK archive: two small bitmaps and a text, for extracting and then decoding the pictures.
#include "archive_samples.h"
#include "plain_table_writer.h"
#include "samples.h"

VMX_SAMPLES(activepak_arc, "activepak-arc") { return {{"pictures.PAK", activepak_archive(sample_members())}}; }

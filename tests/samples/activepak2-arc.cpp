// Sample Active PAK2 archive: two small bitmaps and a text, for extracting and then decoding the pictures.
#include "archive_samples.h"
#include "plain_table_writer.h"
#include "samples.h"

VMX_SAMPLES(activepak2_arc, "activepak2-arc") { return {{"pictures.PAK", activepak2_archive(sample_members())}}; }

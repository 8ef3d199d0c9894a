// Sample Mink ARC2 archive: two small bitmaps and a text, for extracting and then decoding the pictures.
#include "archive_samples.h"
#include "plain_table_writer.h"
#include "samples.h"

VMX_SAMPLES(minkarc2_arc, "minkarc2-arc") { return {{"pictures.ARC", minkarc2_archive(sample_members())}}; }

// Sample Elf ARC3 archive: two small bitmaps and a text, for extracting and then decoding the pictures.
#include "archive_samples.h"
#include "record24_writer.h"
#include "samples.h"

VMX_SAMPLES(elfarc3_arc, "elfarc3-arc") { return {{"pictures.ARC", elfarc3_archive(sample_members())}}; }

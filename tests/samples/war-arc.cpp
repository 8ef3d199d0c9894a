// Sample WARC archive: two small bitmaps and a text, for extracting and then decoding the pictures.
#include "archive_samples.h"
#include "record24_writer.h"
#include "samples.h"

VMX_SAMPLES(war_arc, "war-arc") { return {{"pictures.WAR", war_archive(sample_members())}}; }

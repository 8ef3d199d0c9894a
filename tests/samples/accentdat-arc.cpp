// Sample Accent DAT archive: two small bitmaps and a text, for extracting and then decoding the pictures.
#include "archive_samples.h"
#include "plain_table_writer.h"
#include "samples.h"

VMX_SAMPLES(accentdat_arc, "accentdat-arc") { return {{"pictures.DAT", accentdat_archive(sample_members())}}; }

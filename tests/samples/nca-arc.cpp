// Sample NCA archive: two small bitmaps and a text, for extracting and then decoding the pictures.
#include "archive_samples.h"
#include "nca_writer.h"
#include "samples.h"

VMX_SAMPLES(nca_arc, "nca-arc") { return {{"pictures.NCA", nca_archive(sample_members())}}; }

// Sample JAST DAT2 archive: two small bitmaps and a text, for extracting and then decoding the pictures.
#include "archive_samples.h"
#include "jastdat2_writer.h"
#include "samples.h"

VMX_SAMPLES(jastdat2_arc, "jastdat2-arc") { return {{"pictures.DAT", jastdat2_archive(sample_members())}}; }

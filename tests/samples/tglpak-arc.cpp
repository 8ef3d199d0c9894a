// Sample TGL PAK archive: two small bitmaps and a text, for extracting and then decoding the pictures.
#include "archive_samples.h"
#include "tglpak_writer.h"
#include "samples.h"

VMX_SAMPLES(tglpak_arc, "tglpak-arc") { return {{"pictures.PAK", tglpak_archive(sample_members())}}; }

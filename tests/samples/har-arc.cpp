// Sample HAR archive: two bitmaps and a text, each packed with byte pair encoding.
#include "archive_samples.h"
#include "har_writer.h"
#include "samples.h"

VMX_SAMPLES(har_arc, "har-arc") {
    return {{"pictures.HAR", har_archive({har_member("SUNSET.BMP", sample_bitmap_8bit()),
                                          har_member("README.TXT", sample_text()),
                                          har_member("LEAVES.BMP", sample_bitmap_24bit())})}};
}

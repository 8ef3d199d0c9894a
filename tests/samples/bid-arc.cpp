// Sample BID archive: a swapped bitmap, a plain one, a swapped voice and a text; extracted, the bitmaps are the
// same picture.
#include "archive_samples.h"
#include "samples.h"
#include "table_archive_writer.h"

VMX_SAMPLES(bid_arc, "bid-arc") {
    bytes voice = sample_wave();
    return {{"data.BID", bid_archive({{"SUNSET.BMP", nibble_swapped(sample_bitmap_8bit())},
                                      {"PLAIN.BMP", sample_bitmap_8bit()},
                                      {"VOICE.SIN", nibble_swapped(voice)},
                                      {"README.TXT", sample_text()}})}};
}

// Sample PAC archive: two packed bitmaps, a stored sound and two stored texts of equal size (the last two members
// always are); extracted they are pictures-00001.BMP, -00002.WAV, -00003.BMP, -00004 and -00005.
#include "archive_samples.h"
#include "gainaxpac_writer.h"
#include "samples.h"

VMX_SAMPLES(gainaxpac_arc, "gainaxpac-arc") {
    const std::string first = "first half\n", other = "other half\n";
    return {{"pictures.PAC",
             gainaxpac_archive({gainaxpac_pack(sample_bitmap_8bit()), sample_wave(),
                                gainaxpac_pack(sample_bitmap_24bit()), bytes(first.begin(), first.end()),
                                bytes(other.begin(), other.end())})}};
}

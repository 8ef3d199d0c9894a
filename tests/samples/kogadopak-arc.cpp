// Sample HyPack archives, versions 2 and 3: a packed text, a stored bitmap and a packed sound.
#include "archive_samples.h"
#include "path_archive_writer.h"
#include "samples.h"

VMX_SAMPLES(kogadopak_arc, "kogadopak-arc") {
    const std::vector<hypack_member> members = {{"README", "TXT", sample_text(), true},
                                                {"CHART", "BMP", sample_bitmap_8bit(), false},
                                                {"CHIME", "WAV", sample_wave(), true}};
    return {{"hypack2.PAK", hypack_archive(members, 2)}, {"hypack3.PAK", hypack_archive(members, 3, 20)}};
}

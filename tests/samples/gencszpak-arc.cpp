// Sample size-table LZSS archive: two bitmaps (packed as types A and B), a text (type C) and a stored sound,
// with an empty slot; extracted they are pictures-00001.BMP, -00002.BMP, -00003 and -00004.WAV.
#include "archive_samples.h"
#include "gencszpak_writer.h"
#include "samples.h"

VMX_SAMPLES(gencszpak_arc, "gencszpak-arc") {
    return {{"pictures.DAT", gencszpak_archive({gencszpak_member(gencszpak_kind::type_a, sample_bitmap_8bit()),
                                                gencszpak_member(gencszpak_kind::type_b, sample_bitmap_24bit()),
                                                {},
                                                gencszpak_member(gencszpak_kind::type_c, sample_text()),
                                                gencszpak_member(gencszpak_kind::stored, sample_wave())})}};
}

// Sample SGS archive: a packed text two directories deep, a stored bitmap and a packed sound; extracted they are
// DOC\EN\README.TXT, CHART.BMP and SE\CHIME.WAV.
#include "archive_samples.h"
#include "path_archive_writer.h"
#include "samples.h"

VMX_SAMPLES(sognadat_arc, "sognadat-arc") {
    return {{"sgs.DAT", sgs_archive({{"DOC\\EN\\README.TXT", sample_text(), true},
                                     {"CHART.BMP", sample_bitmap_8bit(), false},
                                     {"SE\\CHIME.WAV", sample_wave(), true}})}};
}

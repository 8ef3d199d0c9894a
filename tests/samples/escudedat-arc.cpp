// Sample Escude archive: a bitmap, a sound, a short MIDI header and a text, listed out of order; extracted they
// are se-00001.BMP, -00002.WAV, -00003.MID and -00004.
#include "archive_samples.h"
#include "samples.h"
#include "table_archive_writer.h"

VMX_SAMPLES(escudedat_arc, "escudedat-arc") {
    bytes midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
    return {{"se.DAT", escude_archive({sample_bitmap_8bit(), sample_wave(), midi, sample_text()}, {2, 0, 3, 1})}};
}

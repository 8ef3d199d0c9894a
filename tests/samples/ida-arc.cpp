// Sample IDA archive: a stored text, a bitmap packed with the added and xored key, and one run-length coded with
// the complemented key.
#include "archive_samples.h"
#include "ida_writer.h"
#include "samples.h"

VMX_SAMPLES(ida_arc, "ida-arc") {
    const uint32_t keyed = IDA_PACKED | IDA_ADD | IDA_XOR, runs = IDA_PACKED | IDA_RLE | IDA_NOT;
    return {{"pictures.IDA", ida_archive({{"README.TXT", sample_text(), 0, 0},
                                          {"SUNSET.BMP", ida_member(sample_bitmap_8bit(), keyed, 0x9C), keyed, 0x9C},
                                          {"LEAVES.BMP", ida_member(sample_bitmap_24bit(), runs, 0x80000011), runs,
                                           0x80000011}})}};
}

// Sample NCL archive: a bitmap packed with zlib, one with bzip2 and a stored text.
#include "archive_samples.h"
#include "ncl_writer.h"
#include "samples.h"

VMX_SAMPLES(ncl_arc, "ncl-arc") {
    const bytes sunset = sample_bitmap_8bit(), leaves = sample_bitmap_24bit(), text = sample_text();
    return {{"pictures.NCL",
             ncl_archive({{"SUNSET.BMP", ncl_block(ncl_method::zlib, sunset), (uint32_t)sunset.size(), {}},
                          {"LEAVES.BMP", ncl_block(ncl_method::bzip2, leaves), (uint32_t)leaves.size(), {}},
                          {"README.TXT", ncl_block(ncl_method::stored, text), (uint32_t)text.size(), {}}})}};
}

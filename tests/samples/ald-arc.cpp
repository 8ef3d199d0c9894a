// Sample ALD archive: two members with their headers and one block without, written whole as an ALDs member.
#include "archive_samples.h"
#include "samples.h"
#include "sector_archive_writer.h"

VMX_SAMPLES(ald_arc, "ald-arc") {
    sector_archive_layout layout;
    layout.entry_bytes = 3;
    layout.members = {ald_block("AUTUMN.BMP", sample_bitmap_8bit()), ald_block("README.TXT", sample_text()),
                    bytes(300, 0x42)};
    layout.trailer = bytes(16, 0);
    return {{"archive.ALD", build_sector_archive(layout).file}};
}

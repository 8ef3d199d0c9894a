// Sample Elf DAT2 archive: a stored picture, a packed sound and a packed text behind a scrambled table.
#include "archive_samples.h"
#include "samples.h"
#include "short_entry_writer.h"

namespace {

// Packed members start with zero bytes (their first command is a reference into the empty ring).
bytes after_two_zeros(const bytes& b) {
    bytes out{0, 0};
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

}  // namespace

VMX_SAMPLES(elfdat2_arc, "elfdat2-arc") {
    return {{"archive.DAT", elfdat2_archive({{"AUTUMN.BMP", elfdat2_stored(sample_bitmap_8bit())},
                                             {"CHIME.WAV", elfdat2_pack(after_two_zeros(sample_wave()))},
                                             {"README.TXT", elfdat2_pack(after_two_zeros(sample_text()))}})}};
}

// Sample Elf DAT archive: a GP4 sunset stored with its header at the start, the same packed behind a signature
// block, a packed text and the picture stored at a stored offset; extracted they are scenes-00001.GP4,
// -00002.GP4, -00003 and -00004.GP4.
#include "archive_samples.h"
#include "bitcoded_scenes.h"
#include "elfdat_writer.h"
#include "gp4_writer.h"
#include "samples.h"

VMX_SAMPLES(elfdat_arc, "elfdat-arc") {
    gp4_fields f;
    f.width = 64;
    f.height = 40;
    gp4_set_palette(f, sunset_palette(16));
    const bytes stream = gp4_encode(sunset_indices(64, 40, 16), 64, 40);
    return {{"scenes.DAT", elfdat_archive({{gp4_file(f, stream), false, 0},
                                           {elfdat_pack(gp4_signature_file("MIG98-Ver1.00", f, stream)), true, 0},
                                           {elfdat_pack(sample_text()), true, 0},
                                           {gp4_offset_file(80, f, stream), false, 0}})}};
}

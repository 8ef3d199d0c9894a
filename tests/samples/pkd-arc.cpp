// Sample PKD archive: a run-coded ZoneBMP picture stored as ".BM_", and a text member.
#include "bitcoded_scenes.h"
#include "samples.h"
#include "zonebmp_writer.h"

VMX_SAMPLES(pkd_arc, "pkd-arc") {
    const bytes idx = sunset_indices(48, 30, 64);
    const std::string note = "a text member beside the picture";
    return {{"GRAPH.PKD", make_pkd({{"SUNSET.BM_", make_zonebmp(1, 48, 30, sunset_palette(64), 0xFE,
                                                                zonebmp_codes(0xFE).encode(idx).data)},
                                    {"NOTE.TXT", bytes(note.begin(), note.end())}})}};
}

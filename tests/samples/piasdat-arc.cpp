// Sample PiasDAT archive: two picture records; extracted they are pictures-00001.PiasDATs and
// pictures-00002.PiasDATs.
#include "bitcoded_scenes.h"
#include "g24_family_writer.h"
#include "samples.h"

VMX_SAMPLES(piasdat_arc, "piasdat-arc") {
    bytes archive = piasdats_picture(40, 24, words555(sunset_bgr(40, 24)));
    const bytes second = piasdats_picture(24, 16, words555(sunset_bgr(24, 16)));
    archive.insert(archive.end(), second.begin(), second.end());
    return {{"pictures.DAT", archive}};
}

// Sample EMV archive: three frames of a sunset that grows lighter; extracted they are movie-00001.G16 to
// movie-00003.G16.
#include "bitcoded_scenes.h"
#include "g24_family_writer.h"
#include "samples.h"

VMX_SAMPLES(emv_arc, "emv-arc") {
    const uint16_t w = 40, h = 24;
    std::vector<bytes> codes;
    for (int frame = 0; frame < 3; frame++) {
        bytes bgr = sunset_bgr(w, h);
        for (uint8_t& v : bgr) v = (uint8_t)(v + (255 - v) * frame / 4);
        codes.push_back(emv_code(w, h, words555(bgr)));
    }
    return {{"movie.EMV", emv_archive(w, h, codes)}};
}

// Sample EGF pictures: a sunset in 15-bit colour, packed whole and stored plain.
#include "bitcoded_scenes.h"
#include "g24_family_writer.h"
#include "samples.h"

VMX_SAMPLES(egf_pic, "egf-pic") {
    const uint16_t w = 48, h = 32;
    const bytes plain = egf_file(10, 20, w, h, words555(sunset_bgr(w, h)));
    return {{"sunset.EGF", egf_packed(plain)}, {"sunset-plain.EGF", plain}};
}

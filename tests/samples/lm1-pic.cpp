// Sample LM1 picture: a sunset in 15-bit colour, green in bits 6-10.
#include "bitcoded_scenes.h"
#include "g24_family_writer.h"
#include "samples.h"

VMX_SAMPLES(lm1_pic, "lm1-pic") {
    words pixels = words555(sunset_bgr(48, 32));
    for (uint16_t& v : pixels) v = (uint16_t)((v & 0x1F) | (v & 0x7FE0) << 1);
    return {{"sunset.LM1", lm1_file(48, 32, pixels)}};
}

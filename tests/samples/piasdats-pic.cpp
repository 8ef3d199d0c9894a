// Sample PiasDATs picture: a sunset in 15-bit colour as pixel codes with copies.
#include "bitcoded_scenes.h"
#include "g24_family_writer.h"
#include "samples.h"

VMX_SAMPLES(piasdats_pic, "piasdats-pic") {
    return {{"sunset.PiasDATs", piasdats_picture(48, 32, words555(sunset_bgr(48, 32)))}};
}

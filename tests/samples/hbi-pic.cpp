// Sample HBI picture: a sunset in 16-bit colour.
#include "bitcoded_scenes.h"
#include "g24_family_writer.h"
#include "samples.h"

VMX_SAMPLES(hbi_pic, "hbi-pic") { return {{"sunset.HBI", hbi_file(48, 32, words565(sunset_bgr(48, 32)))}}; }

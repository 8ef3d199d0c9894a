// Sample G24 picture: a true-colour sunset whose rows are padded (47 pixels, 141 bytes a row).
#include "bitcoded_scenes.h"
#include "g24_family_writer.h"
#include "samples.h"

VMX_SAMPLES(g24_pic, "g24-pic") { return {{"sunset.G24", g24_picture(5, 7, 47, 32, sunset_bgr(47, 32))}}; }

// Sample PT1 picture: a true-colour sunset.
#include "bitcoded_scenes.h"
#include "pt1_writer.h"
#include "samples.h"

VMX_SAMPLES(pt1_pic, "pt1-pic") {
    return {{"sunset.PT1", pt1_file(100, 50, 64, 40, pt1_pack(sunset_bgr(64, 40)))}};
}

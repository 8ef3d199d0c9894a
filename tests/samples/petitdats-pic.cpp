// Sample Petit pictures: a sunset as a CT record with an alpha gradient, as CF, as CB and as a CL2 picture.
#include "petit_writer.h"
#include "samples.h"

VMX_SAMPLES(petitdats_pic, "petitdats-pic") {
    const petit_scene_files s = petit_scenes();
    return {{"sunset.CLT", s.ct}, {"sunset.CLF", s.cf}, {"sunset.CLB", s.cb}, {"sunset.CL2", s.cl2}};
}

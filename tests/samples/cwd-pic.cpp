// Sample CWD pictures: a sunset in 15-bit colour, plain and inside an SZDD container.
#include "bitcoded_scenes.h"
#include "g24_family_writer.h"
#include "samples.h"
#include "szdd_writer.h"

VMX_SAMPLES(cwd_pic, "cwd-pic") {
    const bytes file = cwd_file(48, 32, 2, words555(sunset_bgr(48, 32)));
    return {{"sunset.CWD", file}, {"sunset-packed.CWL", szdd_pack(file)}};
}

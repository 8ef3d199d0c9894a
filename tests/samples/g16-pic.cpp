// Sample G16 pictures: one sunset in 15-bit colour in both header forms.
#include "bitcoded_scenes.h"
#include "g24_family_writer.h"
#include "samples.h"

VMX_SAMPLES(g16_pic, "g16-pic") {
    const words pixels = words555(sunset_bgr(47, 32));
    return {{"sunset.G16", g16_picture(3, 4, 47, 32, pixels, false)},
            {"sunset-emvs.G16", g16_picture(3, 4, 47, 32, pixels, true)}};
}

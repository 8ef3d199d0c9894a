// Sample EDT picture: a true-colour sunset.
#include "bitcoded_scenes.h"
#include "ed8_writer.h"
#include "samples.h"

VMX_SAMPLES(edt_pic, "edt-pic") {
    const uint16_t w = 64, h = 40;
    edt_code code = edt_encode(sunset_bgr(w, h), w);
    return {{"sunset.EDT", edt_file(w, h, code.stream, code.literals)}};
}

// Sample XMG picture: a 256-colour sunset whose width is no multiple of 4.
#include "bitcoded_scenes.h"
#include "g_writer.h"
#include "samples.h"

VMX_SAMPLES(xmg_pic, "xmg-pic") {
    xmg_fields f;
    f.width = 99;
    f.height = 60;
    f.x = 10;
    f.y = 20;
    f.palette = sunset_palette(256);
    return {{"sunset.XMG", xmg_file(f, xmg_encode(sunset_indices(99, 60, 256), 99))}};
}

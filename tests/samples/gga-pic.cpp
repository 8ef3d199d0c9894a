// Sample GGA picture: the sunset, placed at (40, 24).
#include "bitcoded_scenes.h"
#include "ggd_writer.h"
#include "samples.h"

VMX_SAMPLES(gga_pic, "gga-pic") { return {{"sunset.GGA", make_gga(40, 24, 64, 40, sunset_bgr(64, 40))}}; }

// Sample BIZ picture: a true-colour sunset, 45 pixels wide (rows of 135 bytes padded to 136).
#include "bitcoded_scenes.h"
#include "g24_family_writer.h"
#include "samples.h"

VMX_SAMPLES(biz_pic, "biz-pic") { return {{"sunset.BIZ", biz_picture(45, 32, sunset_bgr(45, 32))}}; }

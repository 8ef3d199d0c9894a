// Sample chained-record archive with members stored plus 10: a GWD sunset (scrambled), a sound (scrambled) and a
// plain text; extracted they are bell-00001.GWD, -00002.WAV and -00003.
#include "archive_samples.h"
#include "bitcoded_scenes.h"
#include "chained_writer.h"
#include "gwd_writer.h"
#include "samples.h"

VMX_SAMPLES(bluebelldat_arc, "bluebelldat-arc") {
    return {{"bell.DAT", bluebell_archive({{gwd_colour(64, 40, sunset_bgr(64, 40)), 0x0B, 0, {1, 2, 3}},
                                           {sample_wave(), 0x0D, 1, {}},
                                           {sample_text(), 0x00, 7, {}}})}};
}

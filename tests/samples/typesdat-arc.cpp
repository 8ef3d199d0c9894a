// Sample chained-record archive of unnamed members: a GWD sunset, a sound and a text; extracted they are
// types-00001.GWD, -00002.WAV and -00003.
#include "archive_samples.h"
#include "bitcoded_scenes.h"
#include "chained_writer.h"
#include "gwd_writer.h"
#include "samples.h"

VMX_SAMPLES(typesdat_arc, "typesdat-arc") {
    return {{"types.DAT", typesdat_archive({gwd_colour(64, 40, sunset_bgr(64, 40)), sample_wave(), sample_text()})}};
}

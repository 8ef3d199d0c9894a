// Sample chained-record archive with named members: a GWD sunset stored as CG\EV\SUNSET.BMP (extracted as
// CG\EV\SUNSET.GWD), a bitmap, a sound and a text.
#include "archive_samples.h"
#include "bitcoded_scenes.h"
#include "chained_writer.h"
#include "gwd_writer.h"
#include "samples.h"

VMX_SAMPLES(typesdat2_arc, "typesdat2-arc") {
    return {{"types2.DAT", typesdat2_archive({{"CG\\EV\\SUNSET.BMP", gwd_colour(64, 40, sunset_bgr(64, 40))},
                                              {"CG\\CHART.DAT", sample_bitmap_8bit()},
                                              {"SE\\CHIME.SND", sample_wave()},
                                              {"README.TXT", sample_text()}})}};
}

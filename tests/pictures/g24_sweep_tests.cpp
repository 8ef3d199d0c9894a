// Cut and damaged files of every picture format here, among them G24, G16, GP0 and PiasDATs pictures 1 to 20
// pixels wide: each gives a result code (never a crash, a hang or a read outside a buffer under the sanitizer
// build), and any picture handed out is as large as its header says.
#include "g24_family.h"
#include "szdd_writer.h"

namespace {

// Refusals only (and ERR_OPEN for the empty file), at every step-th cut and byte.
damage_sweep every(size_t step) {
    damage_sweep how;
    how.allowed = {ERR_NOT_SUPPORTED};
    how.step = step;
    return how;
}
const damage_sweep RESULTS = every(1);
// A GP0 file is all code, a GP8 file mostly its palette, read as it is: every seventh or third byte there.
const damage_sweep EVERY_7TH = every(7), EVERY_3RD = every(3);

TEST(sweep, packed_pictures_1_to_20_pixels_wide) {
    plugin_runner g24("g24-pic"), g16("g16-pic"), gp0("gp0-pic"), pias("piasdats-pic");
    for (uint16_t width = 1; width <= 20; width++) {
        SCOPED_TRACE("width " + std::to_string(width));
        const uint16_t height = 2;
        const words pixels = scene_words555(width, height, width);
        sweep_damaged_inputs(g24, g24_picture(1, 2, width, height, pattern_bgr(width, height, width)), RESULTS);
        sweep_damaged_inputs(g16, g16_picture(3, 4, width, height, pixels, width % 2 == 0), RESULTS);
        sweep_damaged_inputs(gp0, gp0_picture(width, height, pattern_indices(width, height, 256), gp8_palette(0)), EVERY_7TH);
        sweep_damaged_inputs(pias, piasdats_picture(width, height, pixels), RESULTS);
    }
}

TEST(sweep, every_other_picture) {
    const words pixels = scene_words555(7, 3);
    const bytes indices = pattern_indices(7, 3, 256), bgr = pattern_bgr(7, 3);
    struct sweep_case {
        const char* plugin;
        bytes file;
    };
    const bytes egf = egf_file(1, 2, 7, 3, pixels), cwd = cwd_file(7, 3, 1, pixels);
    const sweep_case cases[] = {
        {"egf-pic", egf},
        {"egf-pic", egf_packed(egf)},
        {"hbi-pic", hbi_file(7, 3, pixels)},
        {"lm1-pic", lm1_file(7, 3, pixels)},
        {"cwd-pic", cwd},
        {"cwd-pic", szdd_pack(cwd)},
        {"biz-pic", biz_picture(7, 3, bgr)},
        {"gp8-pic", gp8_picture(2, 3, 7, 3, indices, gp8_palette(0))},
        {"gp8-pic", gp8_picture(2, 3, 7, 3, indices, gp8_palette(1))},
    };
    for (const sweep_case& c : cases) {
        SCOPED_TRACE(c.plugin);
        plugin_runner p(c.plugin);
        sweep_damaged_inputs(p, c.file, std::string(c.plugin) == "gp8-pic" ? EVERY_3RD : RESULTS);
    }
}

}  // namespace

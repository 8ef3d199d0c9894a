// The five samples: `vmx decode` writes their pictures as PNG with the companions beside the input, and every
// truncation and byte flip of each main file gives a result code, never a crash or a malformed picture.
#include "leaf_samples.h"
#include "leaf_test_util.h"
#include "plugin_runner.h"
#include "vmx_tool.h"

namespace {

struct sample_case {
    const char* plugin;
    const char* main_file;
    std::vector<std::pair<uint32_t, uint32_t>> sizes;  // width and height of each picture
    bool reads_mode;                                    // reads the ExpandMode setting
};

const sample_case cases[] = {
    {"leafmpi-pic", "garden.MPI", {{80, 48}}, true},
    {"leafspr-multi", "props.SPR", {{48, 32}, {16, 48}}, true},
    {"leafgrp-multi", "ball.GRP", {{40, 30}, {40, 30}}, true},
    {"leafspr2-multi", "bounce.LeafSPR2", {{24, 30}, {20, 34}}, false},
    {"leafgrp2-multi", "sunset.LeafGRP2", {{36, 24}, {36, 24}}, false},
};

// Writes a plug-in's samples into dir; returns the main file's path.
std::string write_samples(const temp_dir& dir, const sample_case& c) {
    std::vector<sample_file> files = leaf_samples(c.plugin);
    EXPECT_FALSE(files.empty()) << c.plugin;
    for (const sample_file& f : files) dir.write(f.name, f.data);
    return dir.file(c.main_file);
}

TEST(leaf_samples, vmx_decode_writes_each_picture_as_png) {
    for (const sample_case& c : cases) {
        temp_dir dir;
        const std::string input = write_samples(dir, c);
        const std::string out = dir.file("out.png");
        // An empty registry: mode 0, as the samples are written.
        const tool_run r = run_with_plugins({"decode", input, "-o", out, "--plugin", c.plugin}, dir.path(),
                                            {"VEXILMORA_REGISTRY=" + dir.file("none.reg")});
        ASSERT_EQ(r.code, 0) << c.plugin << ": " << r.err;
        const bool multi = std::string(c.plugin).find("-multi") != std::string::npos;
        for (size_t i = 0; i < c.sizes.size(); i++) {
            const std::string png = multi ? dir.file("out-" + std::to_string(i + 1) + ".png") : out;
            vmx::image img;
            std::string error;
            ASSERT_TRUE(vmx::read_png(png, &img, &error)) << png << ": " << error;
            EXPECT_EQ(img.width, c.sizes[i].first) << png;
            EXPECT_EQ(img.height, c.sizes[i].second) << png;
            EXPECT_EQ(img.channels, 3u) << png;
        }
        if (multi) {
            EXPECT_FALSE(file_exists(dir.file("out-" + std::to_string(c.sizes.size() + 1) + ".png")));
        }
    }
}

TEST(leaf_samples, the_garden_png_shows_the_palette_colours) {
    temp_dir dir;
    const std::string input = write_samples(dir, cases[0]);
    const std::string out = dir.file("garden.png");
    const tool_run r = run_with_plugins({"decode", input, "-o", out, "--plugin", "leafmpi-pic"}, dir.path(),
                                        {"VEXILMORA_REGISTRY=" + dir.file("none.reg")});
    ASSERT_EQ(r.code, 0) << r.err;
    vmx::image img;
    std::string error;
    ASSERT_TRUE(vmx::read_png(out, &img, &error)) << error;
    ASSERT_EQ(img.width, 80u);
    // Top-left: the sky tile's first row, palette index 1 = (200, 220, 255).
    EXPECT_EQ(img.pixels[0], 200);
    EXPECT_EQ(img.pixels[1], 220);
    EXPECT_EQ(img.pixels[2], 255);
    // The empty cell of the bottom row (column 2): palette index 0, black.
    const size_t at = ((size_t)40 * img.width + 40) * 3;
    EXPECT_EQ(img.pixels[at], 0);
    EXPECT_EQ(img.pixels[at + 1], 0);
    EXPECT_EQ(img.pixels[at + 2], 0);
}

TEST(leaf_samples, truncations_and_byte_flips_of_each_main_file) {
    registry_env reg;
    vmx::host h{{VMX_PLUGIN_DIR}};
    for (const sample_case& c : cases) {
        vmx::plugin* p = load_plugin(h, c.plugin);
        ASSERT_NE(p, nullptr);
        temp_dir dir;
        const std::string file = write_samples(dir, c);
        const bytes original = read_file(file);
        for (int mode = 0; mode <= (c.reads_mode ? 1 : 0); mode++) {
            reg.set_mode(mode);
            SCOPED_TRACE("ExpandMode " + std::to_string(mode));
            const damage_sweep how = {{ERR_NOT_SUPPORTED, ERR_NO_MEMORY}, 1, {0x01, 0x80, 0xFF}, h.cb()};
            sweep_damaged_inputs(*p, file, original, how);
        }
    }
}

}  // namespace

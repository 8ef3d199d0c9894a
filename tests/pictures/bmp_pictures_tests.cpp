// The four bitmap-based picture plug-ins (bbm-pic, nhb-pic, gainaxdat-pic, iaf-pic) through the host: what each
// answers for an input it cannot open, and each decoding without a callback record. Each plug-in's own tests are
// in its file.
#include "bbm_writer.h"
#include "bmp_pictures.h"
#include "gainaxdat_writer.h"
#include "iaf_writer.h"

namespace {

TEST(bmp_plugins, answer_an_input_that_cannot_be_opened) {
    // An empty file cannot be mapped; only nhb-pic says "not mine" rather than "cannot open".
    const struct {
        const char* plugin;
        ERRCODE is_supported;
    } rows[] = {{"bbm-pic", ERR_OPEN}, {"nhb-pic", ERR_NOT_SUPPORTED}, {"gainaxdat-pic", ERR_OPEN}, {"iaf-pic", ERR_OPEN}};
    for (auto& r : rows) {
        SCOPED_TRACE(r.plugin);
        plugin_runner p(r.plugin);
        EXPECT_EQ(p.is_supported({}), r.is_supported);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture({}, &pic), ERR_OPEN);
    }
}

TEST(bmp_plugins, decode_without_a_callback_record) {
    bmp_image img = pattern_image(20, 10, 8);
    bytes bmp = make_bmp(img);
    bmp_options no_file_header;
    no_file_header.file_header = false;
    const struct {
        const char* plugin;
        bytes input;
        bytes plain;
        size_t header_at;
    } rows[] = {
        {"bbm-pic", bbm_invert(bmp), bmp, 14},
        {"nhb-pic", make_bmp(img, no_file_header), make_bmp(img, no_file_header), 0},
        {"gainaxdat-pic", make_gainaxdat(bmp), bmp, 14},
        {"iaf-pic", make_iaf(bmp, iaf_packing::runs), bmp, 14},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.plugin);
        plugin_runner p(r.plugin);
        EXPECT_EQ(p.is_supported(r.input, nullptr), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(r.input, &pic, nullptr), ERR_OK);
        expect_picture(pic, expected_bitmap(img, r.plain, r.header_at));
    }
}

}  // namespace

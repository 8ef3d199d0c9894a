// The test JPEG writer and reference reader: libjpeg's own compressor and decompressor over memory.
#include "jpeg_writer.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

extern "C" {
#include <jpeglib.h>
}

bytes make_jpeg(const jpeg_image& img, const jpeg_options& opt) {
    jpeg_compress_struct ci;
    jpeg_error_mgr err;
    ci.err = jpeg_std_error(&err);
    jpeg_create_compress(&ci);
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    // jpeg_mem_dest allocates and grows the output buffer itself; out and out_size are read only
    // after jpeg_finish_compress, and the buffer is released with free once copied.
    jpeg_mem_dest(&ci, &out, &out_size);
    ci.image_width = img.width;
    ci.image_height = img.height;
    ci.input_components = img.components;
    // in_color_space must be set before jpeg_set_defaults, which picks the stored colour space
    // from it; any count other than 1, 3 or 4 is marked unknown.
    switch (img.components) {
    case 1: ci.in_color_space = JCS_GRAYSCALE; break;
    case 3: ci.in_color_space = JCS_RGB; break;
    case 4: ci.in_color_space = JCS_CMYK; break;
    default: ci.in_color_space = JCS_UNKNOWN; break;
    }
    jpeg_set_defaults(&ci);
    // Two components have no named space, so they are stored as given rather than converted.
    if (img.components == 2) jpeg_set_colorspace(&ci, JCS_UNKNOWN);
    // These overrides come after jpeg_set_defaults because that call resets the stored colour
    // space.
    if (img.components == 3 && opt.rgb_as_stored) jpeg_set_colorspace(&ci, JCS_RGB);
    if (img.components == 4 && opt.cmyk_as_ycck) jpeg_set_colorspace(&ci, JCS_YCCK);
    jpeg_set_quality(&ci, opt.quality, TRUE);
    // The progressive script depends on the stored colour space and component count, so it is set
    // after jpeg_set_colorspace.
    if (opt.progressive) jpeg_simple_progression(&ci);
    ci.restart_interval = opt.restart_interval;
    ci.write_JFIF_header = opt.jfif ? TRUE : FALSE;
    ci.X_density = opt.x_density;
    ci.Y_density = opt.y_density;
    ci.density_unit = opt.density_unit;
    jpeg_start_compress(&ci, TRUE);
    // Bytes per input row, e.g. 4 pixels of 3 components give 12; next_scanline picks the row's
    // start in samples.
    size_t row = (size_t)img.width * img.components;
    while (ci.next_scanline < ci.image_height) {
        // libjpeg takes a non-const row pointer, though jpeg_write_scanlines only reads from it.
        JSAMPROW r = const_cast<JSAMPROW>(img.samples.data() + ci.next_scanline * row);
        jpeg_write_scanlines(&ci, &r, 1);
    }
    jpeg_finish_compress(&ci);
    jpeg_destroy_compress(&ci);
    bytes file(out, out + out_size);
    free(out);
    return file;
}

jpeg_image decode_jpeg_reference(const bytes& file) {
    jpeg_decompress_struct ci;
    jpeg_error_mgr err;
    ci.err = jpeg_std_error(&err);
    jpeg_create_decompress(&ci);
    // The source reads straight from file's buffer, so file must outlive the decompressor.
    jpeg_mem_src(&ci, file.data(), (unsigned long)file.size());
    jpeg_read_header(&ci, TRUE);
    // Colour output is asked for in blue, green, red order instead of libjpeg's default red,
    // green, blue.
    if (ci.out_color_space == JCS_RGB) ci.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&ci);
    jpeg_image img;
    img.width = ci.output_width;
    img.height = ci.output_height;
    // output_components is read after jpeg_start_decompress, so it reflects the chosen output
    // colour space.
    img.components = ci.output_components;
    size_t row = (size_t)img.width * img.components;
    img.samples.resize(row * img.height);
    while (ci.output_scanline < ci.output_height) {
        JSAMPROW r = img.samples.data() + ci.output_scanline * row;
        jpeg_read_scanlines(&ci, &r, 1);
    }
    jpeg_finish_decompress(&ci);
    jpeg_destroy_decompress(&ci);
    return img;
}

jpeg_image jpeg_test_image(uint32_t width, uint32_t height, int components) {
    jpeg_image img;
    img.width = width;
    img.height = height;
    img.components = components;
    img.samples.resize((size_t)width * height * components);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++)
            for (int c = 0; c < components; c++) {
                // Each sample blends an x and a y ramp with weights c + 1 and components - c,
                // whose sum is components + 1, so v stays within 0..255; width or height 1 divides
                // by 1 instead of 0.
                uint32_t v = (x * 255 / (width > 1 ? width - 1 : 1) * (uint32_t)(c + 1) +
                              y * 255 / (height > 1 ? height - 1 : 1) * (uint32_t)(components - c)) /
                             (uint32_t)(components + 1);
                // Inverts 8 x 8 blocks whose block coordinates sum to a multiple of 5; the
                // top-left block is always one of them.
                if ((x / 8 + y / 8) % 5 == 0) v = 255 - v;  // a few hard-edged blocks
                img.samples[((size_t)y * width + x) * components + c] = (uint8_t)v;
            }
    return img;
}

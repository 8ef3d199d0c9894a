// Every bit-coded plug-in on cut-short and byte-inverted copies of a valid file: a code or a picture the host
// can convert, never a crash, a hang or a stray read (the sanitizer build checks the last).
#include "bmp_writer.h"
#include "ed8_writer.h"
#include "picture_harness.h"
#include "leaf_writer.h"
#include "pair_copy_writer.h"

namespace {

// Every sweep in this file shares this list: a damaged copy may answer only with ERR_NOT_SUPPORTED
// or ERR_NO_MEMORY, or else decode to a picture.
const damage_sweep picture_results = {{ERR_NOT_SUPPORTED, ERR_NO_MEMORY}};

TEST(sweep, ed8_both_codings) {
    plugin_runner p("ed8-pic");
    bytes pixels = pattern_indices(19, 9, 40);
    // One 19 x 9 picture of 40 colours is swept in both codings. The flag 1 goes with the
    // block-coded data passed through ed8_blocks with 30. The flag 0 on the next call goes with
    // the bit-coded data made for rows of 19.
    sweep_damaged_inputs(p, ed8_file(19, 9, 1, pattern_palette(40), ed8_blocks(ed8_block_code(pixels), 30)),
                         picture_results);
    sweep_damaged_inputs(p, ed8_file(19, 9, 0, pattern_palette(40), ed8_bit_code(pixels, 19)), picture_results);
}

TEST(sweep, edt) {
    plugin_runner p("edt-pic");
    bytes bgr = pattern_bgr(13, 7);
    // The encoder gives a stream and a separate literal block, and the file carries both, so
    // damage can land in either.
    edt_code code = edt_encode(bgr, 13);
    sweep_damaged_inputs(p, edt_file(13, 7, code.stream, code.literals), picture_results);
}

TEST(sweep, edo) {
    plugin_runner p("edo-pic");
    edo_picture in;
    // Two width units match the 16 columns of the pattern made below.
    in.width_units = 2;
    in.height = 7;
    in.flags = 0x80;
    edo_default_order(in);
    bytes base = pattern_indices(16, 7, 16);
    in.pixels.assign(base.begin(), base.end());
    // Columns 3 to 8 of the first two rows (offsets x and 16 + x, the row length being 16) become
    // EDO_TRANSPARENT, so the sweep covers encoded transparent pixels as well.
    for (int x = 3; x < 9; x++) in.pixels[x] = in.pixels[16 + x] = EDO_TRANSPARENT;
    sweep_damaged_inputs(p, edo_file(in, edo_encode(in)), picture_results);
}

TEST(sweep, pr4_and_ps1) {
    plugin_runner pr4("pr4-pic");
    pr4_fields h;
    // Two width units give the 16 columns that the pattern and pair_encode are made for.
    h.width_units = 2;
    h.height = 6;
    bytes pixels = pattern_indices(16, 6, 16);
    sweep_damaged_inputs(pr4, pr4_file(h, pair_encode(pixels, 16, 4, 0)), picture_results);

    plugin_runner ps1("ps1-pic");
    ps1_fields f;
    f.width = 11;
    f.height = 5;
    // A full 256-entry palette, with indices drawn from all 256 values, so every palette slot is
    // reachable.
    f.palette = pattern_palette(256);
    sweep_damaged_inputs(ps1, ps1_file(f, pair_encode(pattern_indices(11, 5, 256), 11, 8)), picture_results);
}

TEST(sweep, leaf_rows_plugins) {
    plugin_runner lf2("lf2-pic");
    bytes pixels = pattern_indices(17, 6, 30);
    // Six rows of 17 8-bit indices, packed with the shared leaf LZSS format, with a 30-entry
    // palette matching the index range.
    sweep_damaged_inputs(lf2, lf2_file(3, 4, 17, 6, 2, 0, pattern_palette(30),
                                leaf_lzss_pack(leaf_rows8(pixels, 17, 6), leaf_rows_format())),
                  picture_results);

    plugin_runner lf3("lf3-pic");
    std::vector<uint16_t> words;
    // Fifty words from 0 to 29939 in steps of 611, so each of the 10 x 5 pixels differs.
    for (int i = 0; i < 10 * 5; i++) words.push_back((uint16_t)(i * 611));
    sweep_damaged_inputs(lf3, lf3_file(0, 0, 10, 5, leaf_lzss_pack(leaf_rows555(words, 10, 5), leaf_rows_format())),
                  picture_results);

    plugin_runner lc3("lc3-multi");
    bytes mask = pattern_indices(9, 4, 32);
    std::vector<uint16_t> colour(9 * 4, 0x1234);
    // The lc3 file holds two packed streams of the same 9 x 4 size: an 8-bit mask from the
    // pattern, and 555 colour words that are all 0x1234.
    sweep_damaged_inputs(lc3, lc3_file(0, 0, 9, 4, leaf_lzss_pack(leaf_rows8(mask, 9, 4), leaf_rows_format()),
                              leaf_lzss_pack(leaf_rows555(colour, 9, 4), leaf_rows_format())),
                picture_results);
}

TEST(sweep, lfg) {
    plugin_runner p("lfg-pic");
    lfg_fields h;
    h.x1 = 1;
    h.y1 = 9;
    h.layout = 0;
    h.transparent = 4;
    bytes pixels = pattern_indices(16, 10, 16);
    // Both packings are swept. The unpacked length goes into the header, and the pack format is
    // chosen to match the inverted flag.
    for (bool inverted : {false, true}) {
        bytes unpacked = lfg_unpacked(pixels, 2, 10, 0, inverted);
        sweep_damaged_inputs(p, lfg_file(h, (uint32_t)unpacked.size(),
                                  leaf_lzss_pack(unpacked, inverted ? lfg_inverted_format() : lfg_plain_format())),
                      picture_results);
    }
}

TEST(sweep, lfb) {
    plugin_runner p("lfb-pic");
    bmp_image img;
    img.width = 9;
    img.height = 5;
    img.bit_count = 4;
    img.palette = pattern_palette(16);
    // Nine 4-bit pixels take 5 bytes a row, the low nibble of 0xC0 being padding. The middle byte
    // y * 17 (0x00, 0x11, ... 0x44) makes each row differ.
    for (int y = 0; y < 5; y++) img.rows.push_back(bytes{0x12, 0x34, (uint8_t)(y * 17), 0xAB, 0xC0});
    sweep_damaged_inputs(p, lfb_file(make_bmp(img)), picture_results);
}

}  // namespace

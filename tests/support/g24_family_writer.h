// Test encoders of the G24 family: the LZSS code G24, BIZ, GP0, GP8, G16 and EMV entries share, the files of
// the EGF, G24, HBI, LM1, BIZ, GP0, GP8, CWD, G16 and PiasDATs pictures, and EMV and PiasDAT archives.
#pragma once

#include <cstdint>
#include <vector>

#include "test_files.h"

using words = std::vector<uint16_t>;

// The shared code: greedy, references only to ring bytes the data wrote (the dry runs refuse the others).
bytes g24_lzss(const bytes& data);

// Rows as the files store them, from a picture given top row first: each row_length bytes of the picture
// followed by zeros up to stride.
bytes file_rows(const bytes& top_first, uint32_t row_length, uint32_t stride, uint32_t height, bool bottom_first);
bytes word_bytes(const words& w);

// Blue, green, red triples made 16-bit: 5 bits a channel, or green 6 bits and red from bit 11.
words words555(const bytes& bgr);
words words565(const bytes& bgr);

// The blue, green, red triples of a smooth scene with flat areas, made 15-bit: a word per pixel, top row first.
words scene_words555(uint32_t width, uint32_t height, uint32_t seed = 1);

bytes egf_file(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const words& pixels);
// An EGF (or any file) packed whole: u32 size and the LZSS of the data, ring of zeros from LZSS_RING_START.
bytes egf_packed(const bytes& plain);
bytes g24_file(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& code);
bytes hbi_file(uint32_t width, uint32_t height, const words& pixels);
bytes lm1_file(uint32_t width, uint32_t height, const words& pixels);
bytes biz_file(uint16_t width, uint16_t height, const bytes& code);
// GP0 unpacked: padded index rows top row first, then the palette (red, green, blue, fourth byte) and sizes.
bytes gp0_unpacked(const bytes& indices, uint32_t width, uint32_t height, const bytes& palette1024,
                   uint32_t stored_width, uint32_t stored_height);
bytes gp8_file(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& palette1024, const bytes& code);
// Stored sizes w and h as the file keeps them: W - a - 9626 and H - a - 9626, wrapped to 32 bits.
bytes cwd_file(uint32_t width, uint32_t height, uint8_t a, const words& pixels);
bytes g16_plain(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& code);
bytes g16_emvs(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& code);

// PiasDATs codes of the pixels (top row first): greedy copies of 2 to 9 pixels from up to 4095 back.
words piasdats_codes(const words& pixels);
bytes piasdats_record(uint16_t width, uint16_t height, const words& codes);

// Whole files of pictures given top row first (indices or blue, green, red triples or words), packed with
// g24_lzss or as PiasDATs codes.
bytes g24_picture(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& bgr);
bytes biz_picture(uint16_t width, uint16_t height, const bytes& bgr);
bytes gp0_picture(uint32_t width, uint32_t height, const bytes& indices, const bytes& palette1024);
bytes gp8_picture(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& indices,
                  const bytes& palette1024);
bytes g16_picture(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const words& pixels, bool emvs_form);
bytes piasdats_picture(uint16_t width, uint16_t height, const words& pixels);
// The rows of an EMV entry (top row first, no padding), packed.
bytes emv_code(uint16_t width, uint16_t height, const words& pixels);

// An EMV archive: the header and one entry per code (4 unread bytes, L, the code).
bytes emv_archive(uint16_t width, uint16_t height, const std::vector<bytes>& codes);

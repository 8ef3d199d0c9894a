// PTM blocks for tests: a text header of 256 bytes (first line, CR LF lines, padding) or a binary header, each
// followed by its TIM (tim_writer.h).
#pragma once

#include <string>
#include <vector>

#include "test_files.h"

// The 256-byte text header: "Ptm ", the ten-character kind word, CR LF, then each line with CR LF; spaces after.
bytes ptm_text_header(const std::string& kind_word, const std::vector<std::string>& lines);
// The binary header: "ptm ", eight bytes not read, the u32 header length, then spaces to that length.
bytes ptm_binary_header(uint32_t header_length);

std::string ptm_c_line(uint32_t columns, uint32_t rows, uint32_t count, bool n_form = false);
std::string ptm_o_line(uint32_t x1, uint32_t x2, uint32_t y1, uint32_t y2);
std::string ptm_n_line(uint32_t next);
std::string ptm_p_line(uint32_t end);

// A "BlkFile" block cutting tim into a grid, with its p line, and an n line when next is not 0.
bytes ptm_sheet_block(uint32_t columns, uint32_t rows, uint32_t count, uint32_t x1, uint32_t x2, uint32_t y1,
                      uint32_t y2, const bytes& tim, uint32_t next = 0);

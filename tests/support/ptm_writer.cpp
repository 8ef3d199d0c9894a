// PTM blocks for tests, written from the table that opens multipictures/ptm-multi/ptm.cpp.
#include "ptm_writer.h"

#include <cstdio>

bytes ptm_text_header(const std::string& kind_word, const std::vector<std::string>& lines) {
    std::string text = "Ptm " + kind_word + "\r\n";
    for (const std::string& l : lines) text += l + "\r\n";
    bytes out(text.begin(), text.end());
    // Padded with spaces to 256 bytes; a longer text is cut to 256.
    out.resize(256, ' ');
    return out;
}

bytes ptm_binary_header(uint32_t header_length) {
    bytes out;
    put_str(out, "ptm ");
    put_str(out, "        ");
    put_u32le(out, header_length);
    // The fixed fields take 16 bytes, so at least 16 are written. The length field still holds
    // `header_length` as given.
    out.resize(header_length < 16 ? 16 : header_length, ' ');
    return out;
}

static std::string numbers(const char* format, uint32_t a, uint32_t b, uint32_t c, uint32_t d = 0) {
    char buf[64];
    // Every format passes four unsigned values, and `snprintf` ignores the ones it has no
    // conversion for.
    snprintf(buf, sizeof buf, format, a, b, c, d);
    return buf;
}

std::string ptm_c_line(uint32_t columns, uint32_t rows, uint32_t count, bool n_form) {
    // The two forms differ only in the word after "c": "n" or "xxx".
    return n_form ? numbers("c n %3u %3u %3u", columns, rows, count) : numbers("c xxx %3u %3u %3u", columns, rows, count);
}

std::string ptm_o_line(uint32_t x1, uint32_t x2, uint32_t y1, uint32_t y2) {
    return numbers("o %4u %4u %4u %4u", x1, x2, y1, y2);
}

std::string ptm_n_line(uint32_t next) { return numbers("n %8u", next, 0, 0); }
std::string ptm_p_line(uint32_t end) { return numbers("p %8u", end, 0, 0); }

bytes ptm_sheet_block(uint32_t columns, uint32_t rows, uint32_t count, uint32_t x1, uint32_t x2, uint32_t y1,
                      uint32_t y2, const bytes& tim, uint32_t next) {
    std::vector<std::string> lines = {ptm_c_line(columns, rows, count), ptm_o_line(x1, x2, y1, y2),
                                      ptm_p_line(256 + (uint32_t)tim.size())};
    // A `next` of 0 leaves out the n line; "e" always closes the lines.
    if (next) lines.push_back(ptm_n_line(next));
    lines.push_back("e");
    bytes out = ptm_text_header("BlkFile   ", lines);
    out.insert(out.end(), tim.begin(), tim.end());
    return out;
}

// Test writers of IPF pictures and IPQ animations.
#include "ipf_writer.h"

#include <stdexcept>

// Neither the payload nor the chunk is padded to an even length.
bytes riff_chunk(const std::string& tag, const bytes& payload) {
    bytes b;
    put_str(b, tag);
    put_u32le(b, (uint32_t)payload.size());
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// The size counts the form tag and the body, not the 8 bytes of "RIFF" and the size itself.
bytes riff_file(const std::string& form, const bytes& body) {
    bytes b;
    put_str(b, "RIFF");
    put_u32le(b, (uint32_t)(form.size() + body.size()));
    put_str(b, form);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Four zero bytes come first, then a 256-bit presence mask, high bit first, and then the red,
// green, blue of each present entry in order. For example, entry 9 sets 0x40 in byte 5. Entries
// past 256 are ignored.
bytes ipf_palette_payload(const std::vector<std::optional<uint32_t>>& entries) {
    bytes b(4 + 32, 0);
    for (size_t i = 0; i < entries.size() && i < 256; i++) {
        if (!entries[i]) continue;
        b[4 + i / 8] |= (uint8_t)(0x80 >> (i % 8));
        b.push_back((uint8_t)(*entries[i] >> 16));
        b.push_back((uint8_t)(*entries[i] >> 8));
        b.push_back((uint8_t)*entries[i]);
    }
    return b;
}

// Width, height, a zero u32, x and y come first, and zeros then pad them to 24 bytes before the
// code.
bytes ipf_bmp_chunk(uint16_t width, uint16_t height, uint16_t x, uint16_t y, const bytes& code) {
    bytes payload;
    put_u16le(payload, width);
    put_u16le(payload, height);
    put_u32le(payload, 0);
    put_u16le(payload, x);
    put_u16le(payload, y);
    payload.resize(24, 0);
    payload.insert(payload.end(), code.begin(), code.end());
    return riff_chunk("bmp ", payload);
}

// Because the form tag is "IPF fmt ", the format data's size directly follows it. A gap is "skip"
// plus its bytes, with no size word.
bytes ipf_file(const ipf_fields& f, const bytes& code) {
    // The format data's size follows the form's "fmt " directly.
    bytes body;
    put_u32le(body, (uint32_t)f.format_data.size());
    body.insert(body.end(), f.format_data.begin(), f.format_data.end());
    if (!f.gap.empty()) {
        put_str(body, "skip");
        body.insert(body.end(), f.gap.begin(), f.gap.end());
    }
    bytes pal = riff_chunk("pal ", ipf_palette_payload(f.palette));
    body.insert(body.end(), pal.begin(), pal.end());
    bytes bmp = ipf_bmp_chunk(f.width, f.height, f.x, f.y, code);
    body.insert(body.end(), bmp.begin(), bmp.end());
    return riff_file("IPF fmt ", body);
}

bytes ipq_file(const std::vector<std::optional<uint32_t>>& palette, const std::vector<ipq_frame>& frames) {
    bytes body;
    // The IPQ format data is a size of 8 followed by 8 zero bytes.
    put_u32le(body, 8);
    body.resize(body.size() + 8, 0);
    bytes pal = riff_chunk("pal ", ipf_palette_payload(palette));
    body.insert(body.end(), pal.begin(), pal.end());
    // 16 bytes of "RIFF", size and "IPQ fmt " come before the body; the table ends after "anim", A, N and it.
    size_t table_end = 16 + body.size() + 12 + 4 * frames.size();
    bytes anim;
    put_u32le(anim, (uint32_t)frames.size());
    bytes chunks;
    for (const ipq_frame& f : frames) {
        // Each table entry is the absolute file offset of its frame's "bmp " chunk.
        put_u32le(anim, (uint32_t)(table_end + chunks.size()));
        bytes c = ipf_bmp_chunk(f.width, f.height, f.x, f.y, f.code);
        chunks.insert(chunks.end(), c.begin(), c.end());
    }
    bytes a = riff_chunk("anim", anim);
    body.insert(body.end(), a.begin(), a.end());
    body.insert(body.end(), chunks.begin(), chunks.end());
    return riff_file("IPQ fmt ", body);
}

// The first two bytes hold n-1 big-endian, so the first byte is at most 13 and cannot be mistaken
// for 14, 15 or a copy (16 to 31). For example, fill(5, 7) writes 00 04 07.
ipf_code& ipf_code::fill(unsigned n, uint8_t v) {
    if (n < 1 || n > 3584) throw std::invalid_argument("ipf fill");
    out.push_back((uint8_t)((n - 1) >> 8));
    out.push_back((uint8_t)(n - 1));
    out.push_back(v);
    return *this;
}

// Values from 16 to 239 take one byte as v+16, which lands in 32 to 255. 14 stands for itself. The
// rest (0 to 13, 15, and 240 to 255) would collide with a code byte, so they become a 3-byte fill
// of 1.
ipf_code& ipf_code::byte(uint8_t v) {
    if (v >= 16 && v < 240)
        out.push_back((uint8_t)(v + 16));
    else if (v == 14)
        out.push_back(14);
    else
        fill(1, v);
    return *this;
}

ipf_code& ipf_code::bytes_of(const bytes& b) {
    for (uint8_t v : b) byte(v);
    return *this;
}

// The first byte is 16 | (distance-1)>>8, in 16 to 31, followed by the low byte and n-1. For
// example, copy(300, 4) writes 0x11, 0x2B, 0x03.
ipf_code& ipf_code::copy(unsigned distance, unsigned n) {
    if (distance < 1 || distance > 4096 || n < 1 || n > 256) throw std::invalid_argument("ipf copy");
    out.push_back((uint8_t)(16 | (distance - 1) >> 8));
    out.push_back((uint8_t)(distance - 1));
    out.push_back((uint8_t)(n - 1));
    return *this;
}

ipf_code& ipf_code::end() {
    out.push_back(15);
    return *this;
}

// History goes before the pixels so copies can reach into it, but only the pixels are coded. Each
// step is greedy: a run of 3 or more that is at least as long as the best copy becomes a fill,
// then a copy of 3 or more, else a single byte. No end code is appended.
bytes ipf_encode(const bytes& pixels, const bytes& history) {
    bytes all = history;
    all.insert(all.end(), pixels.begin(), pixels.end());
    ipf_code code;
    size_t p = history.size();
    while (p < all.size()) {
        size_t run = 1;
        while (p + run < all.size() && run < 3584 && all[p + run] == all[p]) run++;
        size_t best_len = 0, best_distance = 0;
        for (size_t d = 1; d <= 4096 && d <= p; d++) {
            size_t n = 0;
            // Only copies whose source lies wholly before the write position.
            while (p + n < all.size() && n < 256 && n < d && all[p + n - d] == all[p + n]) n++;
            if (n > best_len) {
                best_len = n;
                best_distance = d;
            }
        }
        if (run >= 3 && run >= best_len) {
            code.fill((unsigned)run, all[p]);
            p += run;
        } else if (best_len >= 3) {
            code.copy((unsigned)best_distance, (unsigned)best_len);
            p += best_len;
        } else {
            code.byte(all[p++]);
        }
    }
    return code.out;
}

// The writers of director_writer.h.
#include "director_writer.h"

#include <cstdio>
#include <stdexcept>

namespace {

// A chunk before placement: riff_file writes its tag and length in front of data and works out its
// position.
struct tagged_chunk {
    std::string tag;
    bytes data;
};

// Numbers and tags as the file's byte order stores them.
struct order {
    // Little-endian files store tags reversed as well, so RIFX is written XFIR.
    bool little_endian;
    void u32(bytes& b, uint32_t v) const { little_endian ? put_u32le(b, v) : put_u32be(b, v); }
    void tag(bytes& b, const std::string& t) const {
        if (t.size() != 4) throw std::invalid_argument("tags have four characters");
        if (little_endian)
            b.insert(b.end(), t.rbegin(), t.rend());
        else
            b.insert(b.end(), t.begin(), t.end());
    }
};

// Writes into bytes that already exist; at() throws past the end.
void put_i16be(bytes& b, size_t at, int32_t v) {
    b.at(at) = (uint8_t)((uint32_t)v >> 8);
    b.at(at + 1) = (uint8_t)v;
}

// The data opens with the layout as a big-endian u32. 0x001C0000 gives 40 bytes, with the
// rectangle at 10, depth at 31 and palette at 32. 0x00000001 stores x at 6 and 7, puts the
// rectangle at x + 14 and gives x + 30 bytes, or x + 40 with depth at x + 35 and palette at x +
// 38. 0x00180000 gives 24 bytes with the rectangle at 10. Any other layout gives 12 bytes and no
// rectangle.
bytes cast_data(const director_member& m) {
    bytes d;
    put_u32be(d, m.layout);
    size_t rect = 0;
    if (m.layout == 0x001C0000) {
        d.resize(40, 0);
        rect = 10;
        d[31] = m.depth;
        put_i16be(d, 32, m.palette);
    } else if (m.layout == 0x00000001) {
        d.resize((size_t)m.x + (m.palette_field ? 40 : 30), 0);
        d[6] = (uint8_t)(m.x >> 8);
        d[7] = (uint8_t)m.x;
        rect = (size_t)m.x + 14;
        if (m.palette_field) {
            d[(size_t)m.x + 35] = m.depth;
            put_i16be(d, (size_t)m.x + 38, m.palette);
        }
    } else if (m.layout == 0x00180000) {
        d.resize(24, 0);
        rect = 10;
    } else {
        d.resize(12, 0);
    }
    // The rectangle is top, left, bottom and right, each a big-endian i16.
    if (rect) {
        put_i16be(d, rect, m.top);
        put_i16be(d, rect + 2, m.left);
        put_i16be(d, rect + 4, m.bottom);
        put_i16be(d, rect + 6, m.right);
    }
    // A nonzero cast_length pads or cuts the data; a shorter length cuts fields off.
    if (m.cast_length) d.resize(m.cast_length, 0);
    return d;
}

// A file of the given form: header, imap, mmap of the chunks (entries 0, 1, 2: the file, imap, mmap; the rest
// from `chunks`, whose indices start at 3), then the chunks, all at base and after.
bytes riff_file(const order& o, const std::string& form, const std::vector<tagged_chunk>& chunks, uint32_t base) {
    // The header is 12 bytes at base and imap is 16 after it, so mmap is at base + 28. Its 8-byte
    // head, 24-byte map header and 20 bytes per entry put the first chunk at base + 60 + 20n. With
    // one chunk n is 4, and the chunk sits at base + 140. Positions are absolute, base being the
    // offset the file will have inside a larger one.
    const uint32_t n = 3 + (uint32_t)chunks.size();
    const uint32_t imap_at = base + 12, mmap_at = base + 28;
    uint32_t at = mmap_at + 8 + 24 + 20 * n;
    std::vector<uint32_t> positions;
    for (const tagged_chunk& c : chunks) {
        positions.push_back(at);
        at += 8 + (uint32_t)c.data.size();
    }
    bytes b;
    o.tag(b, "RIFX");
    // The RIFX length counts everything after its own 8-byte head.
    o.u32(b, at - base - 8);
    o.tag(b, form);
    o.tag(b, "imap");
    o.u32(b, 8);
    o.u32(b, 1);
    o.u32(b, mmap_at);
    o.tag(b, "mmap");
    o.u32(b, 24 + 20 * n);
    bytes map;
    // The map header holds its own size 24, the entry size 20 and n twice, zero-padded to 24
    // bytes.
    o.u32(map, 24);
    o.u32(map, 20);
    o.u32(map, n);
    o.u32(map, n);
    map.resize(24, 0);
    auto entry = [&](const std::string& tag, uint32_t length, uint32_t position) {
        o.tag(map, tag);
        o.u32(map, length);
        o.u32(map, position);
        o.u32(map, 0);
        o.u32(map, 0);
    };
    // Entries 0 to 2 describe the file, imap and mmap themselves, which is why chunk indices start
    // at 3.
    entry("RIFX", at - base - 8, base);
    entry("imap", 8, imap_at);
    entry("mmap", 24 + 20 * n, mmap_at);
    for (size_t i = 0; i < chunks.size(); i++) entry(chunks[i].tag, (uint32_t)chunks[i].data.size(), positions[i]);
    b.insert(b.end(), map.begin(), map.end());
    for (const tagged_chunk& c : chunks) {
        o.tag(b, c.tag);
        o.u32(b, (uint32_t)c.data.size());
        b.insert(b.end(), c.data.begin(), c.data.end());
    }
    return b;
}

}  // namespace

// KEY* and CAS* take indices 3 and 4 and get their data only after every member is placed. Each
// member's CASt follows, then its THUM, BITD or CLUT children, each with a key entry that names
// the CASt index as parent.
bytes director_file(const director_movie& m, uint32_t base) {
    const order o{m.little_endian};
    // Indices: 3 KEY*, 4 CAS*, 5 Sord (when there is one), then per member its CASt and its children.
    std::vector<tagged_chunk> chunks(2);
    chunks[0].tag = "KEY*";
    chunks[1].tag = "CAS*";
    // Sord is 18 zero bytes, the u16 width, each number as a u16 (after a u16 zero when the width
    // is 4), then 8 zero bytes. Numbers {1, 2} at width 2 make 32 bytes. sord_short replaces all
    // of it with 28 zeros.
    if (!m.sord.empty() || m.sord_short) {
        bytes sord(18, 0);
        put_u16be(sord, m.sord_width);
        for (uint16_t number : m.sord) {
            if (m.sord_width == 4) put_u16be(sord, 0);
            put_u16be(sord, number);
        }
        sord.resize(sord.size() + 8, 0);
        if (m.sord_short) sord.assign(28, 0);
        chunks.push_back({"Sord", sord});
    }
    struct key {
        uint32_t child, parent;
        std::string tag;
    };
    // The first key ties CAS* (index 4) to the parent 1024.
    std::vector<key> keys = {{4, 1024, "CAS*"}};
    bytes cas;
    std::vector<uint32_t> bitd_of;  // per slot, the index of its BITD chunk
    for (const director_member& member : m.members) {
        bitd_of.push_back(0);
        const uint32_t cast_index = 3 + (uint32_t)chunks.size();
        chunks.push_back({"CASt", cast_data(member)});
        // CAS* lists each member's CASt index as a big-endian u32, whatever the file's byte order.
        put_u32be(cas, cast_index);
        // THUM, six 0x7E bytes, is keyed before the member's BITD.
        if (member.other_child_first) {
            keys.push_back({3 + (uint32_t)chunks.size(), cast_index, "THUM"});
            chunks.push_back({"THUM", bytes(6, 0x7E)});
        }
        // A shared BITD keys the chunk of an earlier member slot. at() throws for a slot past the
        // current member, and a slot without a BITD of its own gives 0.
        if (member.type == director_member::kind::bitmap && member.shared_bitd >= 0) {
            keys.push_back({bitd_of.at((size_t)member.shared_bitd), cast_index, "BITD"});
        } else if (member.type == director_member::kind::bitmap) {
            // bitd_of records this slot's BITD index for members that share it later.
            bitd_of.back() = 3 + (uint32_t)chunks.size();
            keys.push_back({3 + (uint32_t)chunks.size(), cast_index, "BITD"});
            chunks.push_back({"BITD", member.bitd});
        } else if (member.type == director_member::kind::palette && !member.clut.empty()) {
            keys.push_back({3 + (uint32_t)chunks.size(), cast_index, "CLUT"});
            chunks.push_back({"CLUT", member.clut});
        }
    }
    chunks[1].data = cas;
    // The reference is taken after the last push_back on chunks, so it stays valid.
    bytes& key_data = chunks[0].data;
    o.u32(key_data, 12);
    o.u32(key_data, 12);
    o.u32(key_data, (uint32_t)keys.size());
    for (const key& k : keys) {
        o.u32(key_data, k.child);
        o.u32(key_data, k.parent);
        o.tag(key_data, k.tag);
    }
    return riff_file(o, m.form, chunks, base);
}

// at starts where riff_file with base 0 puts the first chunk and must follow its arithmetic. Each
// embedded movie is built with base at + 8, where its data will lie, so its own absolute positions
// hold inside the projector.
bytes director_projector_of(bool little_endian, const std::vector<projector_file>& files) {
    const order o{little_endian};
    const uint32_t n = 3 + (uint32_t)files.size();
    uint32_t at = 28 + 8 + 24 + 20 * n;
    // The files go in as chunks of their own ("File", length, the file) so that riff_file places them; each
    // file's position is that of its data.
    std::vector<tagged_chunk> chunks;
    for (const projector_file& f : files) {
        bytes data = f.is_movie ? director_file(f.movie, at + 8) : f.other;
        chunks.push_back({"File", data});
        at += 8 + (uint32_t)data.size();
    }
    bytes b = riff_file(o, "APPL", chunks, 0);
    // riff_file points each entry at the chunk head; an embedded file starts at its data.
    for (size_t i = 0; i < files.size(); i++) {
        // mmap entries begin at 60, and entry 3 + i is the i-th file; 8 more bytes skip its tag
        // and length to reach the position.
        const size_t entry = 28 + 8 + 24 + 20 * (3 + i) + 8;
        const uint32_t head = little_endian ? (uint32_t)b[entry] | b[entry + 1] << 8 | b[entry + 2] << 16 |
                                                  (uint32_t)b[entry + 3] << 24
                                            : (uint32_t)b[entry] << 24 | b[entry + 1] << 16 | b[entry + 2] << 8 |
                                                  b[entry + 3];
        bytes fixed;
        // The position moves past the 8-byte chunk head and is written in the file's byte order.
        o.u32(fixed, head + 8);
        std::copy(fixed.begin(), fixed.end(), b.begin() + (ptrdiff_t)entry);
    }
    return b;
}

// Runs of 3 to 128 equal bytes become 257 - run and the byte, so 3 gives 0xFE and 128 gives 0x81.
// Literals of up to 128 bytes stop before three equal bytes and are headed by their length - 1.
// AABBBB gives 01 A A FD B.
bytes packbits(const bytes& data) {
    bytes out;
    size_t i = 0;
    while (i < data.size()) {
        size_t run = 1;
        while (i + run < data.size() && run < 128 && data[i + run] == data[i]) run++;
        if (run >= 3) {
            out.push_back((uint8_t)(257 - run));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        // A run shorter than 3 at i means bytes i..i+2 are not all equal, so n is at least 1.
        size_t n = 0;
        while (i + n < data.size() && n < 128) {
            if (i + n + 2 < data.size() && data[i + n] == data[i + n + 1] && data[i + n] == data[i + n + 2]) break;
            n++;
        }
        out.push_back((uint8_t)(n - 1));
        out.insert(out.end(), data.begin() + (ptrdiff_t)i, data.begin() + (ptrdiff_t)(i + n));
        i += n;
    }
    return out;
}

// The 8-byte tag and ten little-endian u32 fields make 48 bytes, the offset bitd_chunk_file gives
// the bitmap data. Signed fields are stored in two's complement.
bytes bitd_header_bytes(const bitd_fields& f, uint32_t bitd_offset, uint32_t bitd_size, uint32_t clut_offset,
                        uint32_t clut_size) {
    bytes b;
    put_str(b, "QVMXBITD");
    for (uint32_t v : {bitd_offset, bitd_size, clut_offset, clut_size, (uint32_t)f.left, (uint32_t)f.top,
                       (uint32_t)f.right, (uint32_t)f.bottom, f.depth, (uint32_t)f.palette_id})
        put_u32le(b, v);
    return b;
}

// The CLUT, when there is one, follows the bitmap data; otherwise its offset is 0.
bytes bitd_chunk_file(const bitd_fields& f, const bytes& bitd, const bytes& clut) {
    bytes b = bitd_header_bytes(f, 48, (uint32_t)bitd.size(), clut.empty() ? 0 : 48 + (uint32_t)bitd.size(),
                                (uint32_t)clut.size());
    b.insert(b.end(), bitd.begin(), bitd.end());
    b.insert(b.end(), clut.begin(), clut.end());
    return b;
}

// Each colour of 0xRRGGBB gives red, green and blue as two equal bytes each, 6 bytes per colour.
bytes director_clut(const std::vector<uint32_t>& colours) {
    bytes b;
    for (uint32_t c : colours)
        for (int shift : {16, 8, 0}) b.insert(b.end(), {(uint8_t)(c >> shift), (uint8_t)(c >> shift)});
    return b;
}

// Pixels pack 8 / depth to a byte, leftmost in the high bits, and rows are padded to an even
// length. Width 13 takes 2 bytes at depth 1, 4 at depth 2 and 8 at depth 4. Indices are cut to
// depth bits.
bytes director_index_rows(uint32_t depth, uint32_t width, uint32_t height, const bytes& indices) {
    const uint32_t per_byte = 8 / depth;
    uint32_t row = (width + per_byte - 1) / per_byte;
    row += row & 1;
    bytes out((size_t)row * height, 0);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            const uint32_t shift = 8 - depth * (x % per_byte + 1);
            out[(size_t)y * row + x / per_byte] |= (uint8_t)((indices[(size_t)y * width + x] & ((1u << depth) - 1))
                                                             << shift);
        }
    return out;
}

// Depth 16 keeps the top 5 bits of each channel, red highest, and stores a row's high bytes and
// then its low bytes; 0xFF8000 becomes 0x7E00. Other depths store each row as red, green and blue
// planes of width bytes each. Depth 32 puts a plane of zeros first, and depth 24 pads a row whose
// 3 * width is odd.
bytes director_colour_rows(uint32_t depth, uint32_t width, uint32_t height, const std::vector<uint32_t>& colours) {
    bytes out;
    for (uint32_t y = 0; y < height; y++) {
        const uint32_t* c = &colours[(size_t)y * width];
        if (depth == 16) {
            std::vector<uint32_t> words;
            for (uint32_t x = 0; x < width; x++)
                words.push_back((c[x] >> 19 & 31) << 10 | (c[x] >> 11 & 31) << 5 | (c[x] >> 3 & 31));
            for (uint32_t w : words) out.push_back((uint8_t)(w >> 8));
            for (uint32_t w : words) out.push_back((uint8_t)w);
            continue;
        }
        if (depth == 32) out.insert(out.end(), width, 0);
        for (int shift : {16, 8, 0})
            for (uint32_t x = 0; x < width; x++) out.push_back((uint8_t)(c[x] >> shift));
        if (depth == 24 && (3 * width) % 2) out.push_back(0);
    }
    return out;
}

// The movie holds a palette member with a 16-colour CLUT, then eight 13 x 5 bitmaps at top 2, left
// 3. They span depths 1 to 32 and the three layouts with rectangles, half of them packbits. A Sord
// lists members 1 to 9 in order.
director_movie sample_director_movie(bool little_endian) {
    const uint32_t width = 13, height = 5;
    bytes indices;
    std::vector<uint32_t> colours;
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            indices.push_back((uint8_t)(x / 3 + 3 * y + x * y));
            colours.push_back((x * 20 & 255) << 16 | (y * 60 & 255) << 8 | ((x * y * 9 + 40) & 255));
        }
    std::vector<uint32_t> clut;
    for (uint32_t i = 0; i < 16; i++) clut.push_back(i * 0x110000 | (15 - i) * 0x1100 | 0x80);

    director_movie m;
    m.little_endian = little_endian;
    director_member palette;
    palette.type = director_member::kind::palette;
    palette.clut = director_clut(clut);
    m.members.push_back(palette);
    struct bitmap {
        uint8_t depth;
        uint32_t layout;
        int16_t palette;
        bool packed;
    };
    // The palette field is 1 for the 4-bit bitmap, -2 for the first 8-bit one and 0 for the rest.
    for (const bitmap& b : std::vector<bitmap>{{1, 0x00180000, 0, false},
                                               {2, 0x00000001, 0, true},
                                               {4, 0x001C0000, 1, true},
                                               {8, 0x001C0000, -2, false},
                                               {8, 0x00000001, 0, true},
                                               {16, 0x001C0000, 0, false},
                                               {24, 0x001C0000, 0, true},
                                               {32, 0x001C0000, 0, false}}) {
        director_member member;
        member.layout = b.layout;
        member.top = 2, member.left = 3, member.bottom = 2 + height, member.right = 3 + width;
        member.depth = b.depth;
        member.palette = b.palette;
        const bytes rows = b.depth <= 8 ? director_index_rows(b.depth, width, height, indices)
                                        : director_colour_rows(b.depth, width, height, colours);
        member.bitd = b.packed ? packbits(rows) : rows;
        m.members.push_back(member);
    }
    for (uint16_t number = 1; number <= m.members.size(); number++) m.sord.push_back(number);
    return m;
}

// Each bitmap of the big-endian sample becomes its own file, named from SCENE-00001.BITD on. The
// 0x00180000 layout is written as depth 1 with palette 0, and only palette 1 brings along the
// palette member's CLUT.
std::vector<std::pair<std::string, bytes>> sample_director_bitmaps() {
    const director_movie m = sample_director_movie(false);
    std::vector<std::pair<std::string, bytes>> out;
    for (const director_member& member : m.members) {
        if (member.type != director_member::kind::bitmap) continue;
        bitd_fields f;
        f.left = member.left, f.top = member.top, f.right = member.right, f.bottom = member.bottom;
        // The layout without a palette field says depth 1.
        f.depth = member.layout == 0x00180000 ? 1 : member.depth;
        const bool with_clut = member.palette == 1;
        f.palette_id = f.depth <= 8 && member.layout != 0x00180000 ? member.palette : 0;
        char name[32];
        snprintf(name, sizeof(name), "SCENE-%05zu.BITD", out.size() + 1);
        out.push_back({name, bitd_chunk_file(f, member.bitd, with_clut ? m.members[0].clut : bytes())});
    }
    return out;
}

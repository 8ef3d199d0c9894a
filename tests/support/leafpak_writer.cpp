// The Leaf archives for tests.
#include "leafpak_writer.h"

#include <cstring>

namespace {

const bytes KEYS[7] = {
    {0x3E, 0x91, 0xC0, 0x7A, 0x5D, 0x22, 0xB8, 0xF4, 0x19, 0x0C, 0x6E, 0x4A, 0x7B},
    {0xA4, 0x0F, 0x62, 0xD9, 0x1B, 0x87, 0x3C, 0xE5, 0x50, 0x2A, 0x96},
    {0x7C, 0xE1, 0x05, 0xB3, 0x48, 0x9F, 0x26, 0xDA, 0x61, 0x0E, 0xC4},
    {0x19, 0xD6, 0x8A, 0x43, 0xF0, 0x2B, 0x75, 0xCE, 0x0D, 0x94, 0xB7},
    {0xE8, 0x33, 0xA7, 0x0C, 0x5F, 0x96, 0x21, 0xBD, 0x4E, 0x78, 0x0A},
    {0x62, 0xBD, 0x1E, 0x84, 0xF9, 0x07, 0xD3, 0x58, 0x2C, 0xA1, 0x6F},
    {0x0B, 0x7E, 0xC2, 0x35, 0xA9, 0x64, 0x1D, 0xF8, 0x93, 0x4C, 0x27, 0xBA, 0x6D, 0x02, 0xE7, 0x51, 0x98, 0x3F,
     0xC6, 0x8D, 0x40, 0xF5},
};
const uint16_t COUNT_BIAS = 0x1D5A;

}  // namespace

uint16_t leafpack_count_bias() { return COUNT_BIAS; }

void leafpack_scramble(bytes& data, int key, bool add) {
    const bytes& k = KEYS[key];
    for (size_t i = 0; i < data.size(); i++) data[i] = (uint8_t)(add ? data[i] + k[i % k.size()] : data[i] - k[i % k.size()]);
}

size_t leafpack_member_at(const archive_members& members, const leafpack_options& o, size_t i) {
    size_t at = o.marked ? 18 : 10;
    for (size_t k = 0; k < i; k++) at += members[k].data.size();
    return at;
}

size_t leafpack_record_at(const bytes& archive, size_t count, size_t i) { return archive.size() - 24 * count + 24 * i; }

bytes leafpack_archive(const archive_members& members, const leafpack_options& o) {
    const int key = o.key >= 0 ? o.key : o.marked ? 0 : 1;
    bytes out;
    put_str(out, "LEAFPACK");
    if (o.marked) {
        put_str(out, ":M");
        put_str(out, "\x01\x02\x03\x04\x05\x06");
        put_u16le(out, (uint16_t)(members.size() + COUNT_BIAS));
    } else {
        put_u16le(out, (uint32_t)members.size());
    }
    bytes directory;
    for (const archive_member& m : members) {
        const size_t dot = m.name.rfind('.');
        const std::string base = m.name.substr(0, dot);
        const std::string ext = dot == std::string::npos ? "" : m.name.substr(dot + 1);
        bytes record(24, 0);
        for (size_t i = 0; i < 8; i++) record[i] = i < base.size() ? (uint8_t)base[i] : (uint8_t)o.base_pad;
        memcpy(record.data() + 8, ext.data(), std::min<size_t>(ext.size(), 4));
        const uint32_t offset = (uint32_t)out.size(), size = (uint32_t)m.data.size();
        for (int i = 0; i < 4; i++) {
            record[12 + i] = (uint8_t)(offset >> (8 * i));
            record[16 + i] = (uint8_t)(size >> (8 * i));
        }
        directory.insert(directory.end(), record.begin(), record.end());
        bytes data = m.data;
        leafpack_scramble(data, key, true);
        out.insert(out.end(), data.begin(), data.end());
    }
    leafpack_scramble(directory, key, true);
    out.insert(out.end(), directory.begin(), directory.end());
    return out;
}

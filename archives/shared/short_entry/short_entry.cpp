// Short entries: the byte scrambles, the two entry layouts and the counted table.
#include "short_entry.h"

#include <cstring>

#include "checked.h"
#include "directory.h"
#include "le_loads.h"

namespace {

// A name field of `width` bytes must hold its zero: a name filling the field is no name of this family.
bool take_name(const BYTE* field, uint32_t width, named_entry& e) {
    const void* end = memchr(field, 0, width);
    if (!end) return false;
    named_dir_copy_name(e, (const char*)field, (uint32_t)((const BYTE*)end - field));
    return named_dir_name_ok(e.name, 0);
}

}  // namespace

void unscramble(BYTE* p, uint32_t n, unsigned rotate, BYTE& key, BYTE step) {
    rotate &= 7;
    for (uint32_t i = 0; i < n; i++) {
        const BYTE b = rotate ? (BYTE)(p[i] << rotate | p[i] >> (8 - rotate)) : p[i];
        p[i] = b ^ key;
        key = (BYTE)(key + step);
    }
}

bool parse_entry20(const BYTE* p, named_entry& e) {
    e.offset = load_u32le(p + 14);
    e.size = load_u16le(p + 18);
    return take_name(p, 14, e);
}

bool parse_entry19(const BYTE* p, named_entry& e) {
    e.size = load_u16le(p + 13);
    e.offset = load_u32le(p + 15);
    return take_name(p, 13, e);
}

ERRCODE read_counted_table20(bytestream& s, uint32_t start, uint32_t n, const table_scramble& scramble,
                             named_entry** entries, uint32_t* count) {
    const uint64_t window = s.size();
    const uint64_t data_start = start + (uint64_t)ENTRY20_SIZE * n;
    if (n == 0 || data_start >= window) return ERR_NOT_SUPPORTED;
    const uint64_t data_size = window - data_start;
    // The key restarts with every pass: each pass undoes the table from its first byte.
    const auto pass = [&](auto entry_at, uint32_t* found) {
        s.seek(start, SEEK_FROM_START);
        BYTE key = scramble.key;
        for (uint32_t i = 0; i < n; i++) {
            BYTE raw[ENTRY20_SIZE];
            if (s.read(raw, ENTRY20_SIZE) != ENTRY20_SIZE) return false;
            unscramble(raw, ENTRY20_SIZE, scramble.rotate, key, scramble.step);
            named_entry& e = entry_at(i);
            if (!parse_entry20(raw, e) || e.size == 0 || e.offset >= data_size ||
                !range_fits(e.offset, e.size, data_size))
                return false;
            e.offset += (uint32_t)data_start;  // inside the window, so within 32 bits
        }
        *found = n;
        return true;
    };
    return judge_then_fill(pass, entries, count);
}

ERRCODE read_counted_archive(bytestream& s, const counted_table_form& form, named_entry** entries, uint32_t* count) {
    if (s.size() <= form.smallest_archive) return ERR_NOT_SUPPORTED;
    s.seek(0, SEEK_FROM_START);
    const uint32_t n = s.read_u16le();
    table_scramble scramble;
    scramble.step = 1;
    scramble.key = form.first_key;
    if (form.key_in_header) {
        const unsigned r = s.read_byte() & 7;
        // Rotating right by r is rotating left by 8 - r.
        scramble.rotate = form.rotate_right ? (8 - r) & 7 : r;
        scramble.key = s.read_byte();
    }
    return read_counted_table20(s, form.key_in_header ? 4 : 2, n, scramble, entries, count);
}

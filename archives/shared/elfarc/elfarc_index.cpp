// The Elf ARC index schemes and entry rules.
#include "elfarc_index.h"

namespace {

void xor_u32(BYTE* p, uint32_t key) {
    for (int i = 0; i < 4; i++) p[i] ^= (BYTE)(key >> (8 * i));
}

}  // namespace

void elfarc_reading(BYTE* table, const BYTE* stored, uint32_t count, const elfarc_layout& l, int scheme) {
    const uint64_t n = (uint64_t)count * l.entry_size();
    memcpy(table, stored, (size_t)n);
    if (scheme < 1 || scheme > 3) return;
    const elfarc_scheme& k = ELFARC_SCHEMES[scheme - 1];
    for (BYTE* e = table; e < table + n; e += l.entry_size()) {
        for (uint32_t i = 0; i < l.name_length; i++) e[i] ^= k.name_key;
        xor_u32(e + l.name_length, k.size_key);
        xor_u32(e + l.name_length + 4, k.offset_key);
    }
}

bool elfarc_entry_ok(const BYTE* entry, const elfarc_layout& l, uint64_t data_start, uint64_t window, char* name) {
    const uint64_t size = elfarc_size(entry, l), offset = elfarc_offset(entry, l);
    // data_start <= window holds for every table the family reads, so window - data_start cannot wrap.
    if (size == 0 || size > window - data_start || offset < data_start || offset >= window ||
        !range_fits(offset, size, window))
        return false;
    uint32_t n = 0;
    while (n < l.name_length && entry[n]) n++;
    if (n == l.name_length && !l.name_may_fill) return false;
    memcpy(name, entry, n);
    name[n] = 0;
    return named_dir_name_ok(name, l.name_rules);
}

bool elfarc_offsets_rise(const BYTE* table, uint32_t count, const elfarc_layout& l) {
    for (uint32_t i = 1; i < count; i++) {
        const BYTE* e = table + (uint64_t)i * l.entry_size();
        if (elfarc_offset(e, l) <= elfarc_offset(e - l.entry_size(), l)) return false;
    }
    return true;
}

void elfarc_widen(BYTE* block, uint32_t count, const elfarc_layout& l, uint32_t to_name_length) {
    const uint32_t from = l.entry_size(), to = to_name_length + 8;
    // From the last entry down: entry i moves to i x to >= i x from, over bytes whose entries have moved already.
    for (uint32_t i = count; i-- > 0;) {
        BYTE e[64];
        memcpy(e, block + (uint64_t)i * from, from);
        BYTE* d = block + (uint64_t)i * to;
        memset(d, 0, to_name_length);
        memcpy(d, e, l.name_length);
        memcpy(d + to_name_length, e + l.name_length, 8);
    }
}

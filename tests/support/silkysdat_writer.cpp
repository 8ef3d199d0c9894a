// Silky DAT archives for tests.
#include "silkysdat_writer.h"

#include <cstring>

// The 504-byte header plus 24 bytes per slot: two slots put the data at 552.
size_t silkysdat_data_start(const archive_members& slots) { return 504 + 24 * slots.size(); }

size_t silkysdat_member_offset(const archive_members& slots, size_t i) {
    size_t at = 0;
    for (size_t k = 0; k < i; k++)
        if (!slots[k].name.empty()) at += slots[k].data.size();
    return at;
}

bytes silkysdat_chain(const bytes& plain, uint8_t first_stored) {
    bytes stored(plain.size());
    stored[0] = first_stored;
    // Each stored byte is the plain byte XORed with the stored byte before it, so plain[i] =
    // stored[i] ^ stored[i - 1]. plain[0] itself is not kept.
    for (size_t i = 1; i < plain.size(); i++) stored[i] = (uint8_t)(plain[i] ^ stored[i - 1]);
    return stored;
}

bytes silkysdat_archive(const archive_members& slots, const silkysdat_options& o) {
    bytes out(504, 0);
    // The text goes in before the field at 500, so a text_at above 476 loses the end of the text
    // to that field.
    memcpy(out.data() + o.text_at, "With mdataX.exe ver 1.00", 24);
    const uint32_t d = (uint32_t)(24 * slots.size());
    // The u32 at 500 holds the directory's length, 24 bytes per slot.
    for (int i = 0; i < 4; i++) out[500 + i] = (uint8_t)(d >> (8 * i));
    bytes plain;
    bytes data;
    for (size_t i = 0; i < slots.size(); i++) {
        bytes slot(24, 0);
        memcpy(slot.data(), slots[i].name.data(), std::min<size_t>(slots[i].name.size(), 16));
        if (!slots[i].name.empty()) {
            // Offsets count from the start of the data area.
            const uint32_t offset = (uint32_t)data.size(), size = (uint32_t)slots[i].data.size();
            for (int k = 0; k < 4; k++) {
                slot[16 + k] = (uint8_t)(offset >> (8 * k));
                slot[20 + k] = (uint8_t)(size >> (8 * k));
            }
            data.insert(data.end(), slots[i].data.begin(), slots[i].data.end());
        } else {
            // An empty slot's fields are never looked at.
            for (int k = 16; k < 24; k++) slot[k] = 0xFF;
        }
        plain.insert(plain.end(), slot.begin(), slot.end());
    }
    const bytes stored = silkysdat_chain(plain, o.first_stored);
    out.insert(out.end(), stored.begin(), stored.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

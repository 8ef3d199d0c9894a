// TGL PAK archives: "IPAC", a count, then 24-byte records already in the entry layout.
//
//   0        "IPAC"
//   4        u16 member count N (not 0)
//   6        2 bytes not examined
//   8        N records: char[16] name (byte 15 is 0), u32 offset, u32 size (not 0)
//   8 + 24N  member data anywhere after the directory; the members need not cover the archive
//
// Names may hold any number of dots. Refusals (ERR_NOT_SUPPORTED): a window of 32 bytes or less, another
// magic, N = 0, a directory reaching the end, an offset inside the directory or past the end, a size of 0 or
// running past the end, an empty name or one with a byte below 0x20, a drive or directory part.
#include "named_dir.h"

namespace {

struct tglpak_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries_out, uint32_t* count_out) {
        const uint64_t window = s.size();
        if (window <= 32) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        if (s.read_u32le() != 0x43415049) return ERR_NOT_SUPPORTED;  // "IPAC"
        const uint32_t count = s.read_u16le();
        s.read_u16le();
        const uint64_t data_start = 24ull * count + 8;
        // A directory that reaches the end leaves no place for any member.
        if (count == 0 || data_start >= window) return ERR_NOT_SUPPORTED;
        const uint64_t data_size = window - data_start;

        auto* entries = (named_entry*)heap_alloc_array(count, sizeof(named_entry));
        if (!entries) return ERR_NO_MEMORY;
        for (uint32_t i = 0; i < count; i++) {
            named_entry& e = entries[i];
            s.read(e.name, 16);
            e.offset = s.read_u32le();
            e.size = s.read_u32le();
            // The offset is checked against the window first, then the size against what remains after it.
            if (e.offset < data_start || e.offset >= window || e.size == 0 || e.size > data_size ||
                e.size > window - e.offset || !e.name[0] || e.name[15] != 0 ||
                !named_dir_name_ok(e.name, NAME_ANY_DOTS)) {
                heap_free(entries);
                return ERR_NOT_SUPPORTED;
            }
        }
        *entries_out = entries;
        *count_out = count;
        return ERR_OK;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(tglpak_format)

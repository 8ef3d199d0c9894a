// NCA archives: a magic, a count, 18-byte records of size and name, then the members back to back.
//
//   0        "NCARC01" and a NUL
//   8        u16 member count N (not 0)
//   10       N records: u32 size (not 0), 1 byte not examined, char[13] name (byte 12 is 0)
//   10 + 18N member data in record order, filling the rest of the archive exactly
//
// Refusals (ERR_NOT_SUPPORTED): a window of 28 bytes or less, another magic, N = 0, a directory reaching the
// end, a size of 0 or past the data, an empty or unruly name, sizes not adding up to the data.
#include <cstring>

#include "named_dir.h"

namespace {

struct nca_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries_out, uint32_t* count_out) {
        static const char magic[8] = {'N', 'C', 'A', 'R', 'C', '0', '1', 0};
        const uint64_t window = s.size();
        if (window <= 28) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        char head[8];
        if (s.read(head, 8) != 8 || memcmp(head, magic, 8) != 0) return ERR_NOT_SUPPORTED;
        const uint32_t count = s.read_u16le();
        const uint64_t data_start = 18ull * count + 10;
        if (count == 0 || data_start >= window) return ERR_NOT_SUPPORTED;
        const uint64_t data_size = window - data_start;

        auto* entries = (named_entry*)heap_alloc_array(count, sizeof(named_entry));
        if (!entries) return ERR_NO_MEMORY;
        uint64_t used = 0;  // bytes of the data area taken by the records so far
        for (uint32_t i = 0; i < count; i++) {
            named_entry& e = entries[i];
            const uint32_t size = s.read_u32le();
            s.read_byte();
            s.read(e.name, 13);
            // used <= data_size holds before each record, so data_size - used cannot wrap.
            if (size == 0 || size > data_size - used || !e.name[0] || e.name[12] != 0 ||
                !named_dir_name_ok(e.name, 0)) {
                heap_free(entries);
                return ERR_NOT_SUPPORTED;
            }
            e.offset = (uint32_t)(data_start + used);
            e.size = size;
            used += size;
        }
        if (used != data_size) {
            heap_free(entries);
            return ERR_NOT_SUPPORTED;
        }
        *entries_out = entries;
        *count_out = count;
        return ERR_OK;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(nca_format)

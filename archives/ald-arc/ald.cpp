// ALD archives: 256-byte sectors, a table of 24-bit sector numbers, one block per member, a 16-byte trailer.
//
//   0          u24 sector numbers e0, e1, ..., ek filling e0 sectors; after ek zeros (or the table's end)
//   e0 x 256   block 0 to sector e1; block i spans sectors e(i) to e(i + 1)
//   ek x 256   16 bytes, not interpreted; the archive ends there
//
// Member header, the first 32 bytes of a block: u32 32, u32 data length L (at most the block length - 32),
// 8 bytes not interpreted, the name in 16 bytes with a zero among them: a plain file name, no drive, no
// directory, one the output folder takes. A block with such a header is written as its L bytes after the header
// under that name; any other block whole as ALD%05d.ALDs (its number from 1).
//
// Refusals (ERR_NOT_SUPPORTED): an archive below 256 bytes; e0 of 0 or a table past the archive; entries that
// do not rise, that reach past the archive, a non-zero entry after the first 0, an archive not exactly 16 bytes
// longer than the last block's end; no member. ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE, ERR_CANCELLED, ERR_NO_MEMBER.
#include <cstdio>
#include <cstring>

#include "frames.h"
#include "le_loads.h"

namespace {

constexpr uint32_t SECTOR = 256;
constexpr uint32_t TRAILER = 16;
constexpr uint32_t ENTRY_BYTES = 3;
constexpr uint32_t MEMBER_HEADER = 32;
constexpr uint32_t NAME_FIELD = 16;

// The sector table as read, the member count, and a base offset (0 in this format).
ERRCODE read_index(bytestream& s, BYTE** out_table, uint32_t* out_count, uint32_t* out_base) {
    const uint64_t size = s.size();
    if (size < SECTOR) return ERR_NOT_SUPPORTED;
    BYTE first[ENTRY_BYTES];
    s.seek(0, SEEK_FROM_START);
    if (s.read(first, ENTRY_BYTES) != ENTRY_BYTES) return ERR_NOT_SUPPORTED;
    const uint32_t e0 = load_u24le(first);
    const uint64_t table_bytes = (uint64_t)e0 * SECTOR;  // below 2^32: e0 is 24 bits
    if (e0 == 0 || table_bytes > INT32_MAX || table_bytes > size) return ERR_NOT_SUPPORTED;
    BYTE* table = heap_alloc(table_bytes);
    if (!table) return ERR_NO_MEMORY;
    s.seek(0, SEEK_FROM_START);
    bool ok = s.read(table, (uint32_t)table_bytes) == table_bytes;
    const uint32_t slots = (uint32_t)(table_bytes / ENTRY_BYTES);
    uint32_t count = 0, prev = e0;
    bool ended = false;
    // Slot `slots` is one past the table: it reads as 0.
    for (uint32_t i = 1; i <= slots && ok; i++) {
        const uint32_t next = i < slots ? load_u24le(table + (uint64_t)i * ENTRY_BYTES) : 0;
        if (ended) {
            ok = next == 0;
        } else if (next == 0) {
            ended = true;
            ok = size - (uint64_t)prev * SECTOR == TRAILER;  // prev x 256 <= size holds
        } else {
            ok = next > prev && (uint64_t)next * SECTOR <= size;
            prev = next;
            count++;
        }
    }
    if (!ok || count == 0) {
        heap_free(table);
        return ERR_NOT_SUPPORTED;
    }
    *out_table = table;
    *out_count = count;
    *out_base = 0;
    return ERR_OK;
}

struct ald_member {
    uint32_t offset;
    uint32_t size;
    char name[32];
};

// Member i's name and data: the header's, when its header is valid, else the whole block as ALD%05d.ALDs.
void ald_member_name(bytestream& s, const BYTE* table, uint32_t base, uint32_t i, ald_member* m) {
    const uint32_t start = load_u24le(table + (uint64_t)i * ENTRY_BYTES);
    const uint32_t end = load_u24le(table + (uint64_t)(i + 1) * ENTRY_BYTES);
    // read_index checked start < end and end x 256 within the archive, which is below 4 GiB.
    const uint32_t block = start * SECTOR + base, block_length = (end - start) * SECTOR;
    BYTE head[MEMBER_HEADER] = {};
    s.seek(block, SEEK_FROM_START);
    s.read(head, MEMBER_HEADER);
    const uint32_t header_length = load_u32le(head);
    const uint32_t length = load_u32le(head + 4);
    const char* name = (const char*)head + MEMBER_HEADER - NAME_FIELD;
    bool valid = header_length == MEMBER_HEADER && length <= block_length - MEMBER_HEADER &&
                 memchr(name, 0, NAME_FIELD) != nullptr;
    if (valid) {
        char drive[PATH_BUFFER], dir[PATH_BUFFER], file[PATH_BUFFER], ext[PATH_BUFFER];
        _splitpath(name, drive, dir, file, ext);
        // A name the output folder would refuse makes the block an unnamed one, not the end of the extraction.
        valid = drive[0] == 0 && dir[0] == 0 && file[0] != 0 && member_name_is_safe(name);
    }
    if (valid) {
        strcpy(m->name, name);
        m->offset = block + MEMBER_HEADER;
        m->size = length;
    } else {
        snprintf(m->name, sizeof(m->name), "ALD%05u.ALDs", i + 1);
        m->offset = block;
        m->size = block_length;
    }
}

struct ald_format {
    using entry_type = ald_member;
    // Recognising the archive needs the table alone: IsSupported reads it and builds no members.
    static constexpr auto read_table = ::read_index;

    static ERRCODE read_index(bytestream& s, ald_member** out, uint32_t* count) {
        BYTE* table = nullptr;
        uint32_t base = 0;
        ERRCODE r = ::read_index(s, &table, count, &base);
        if (r != ERR_OK) return r;
        auto* members = (ald_member*)heap_alloc_array(*count, sizeof(ald_member));
        if (members)
            for (uint32_t i = 0; i < *count; i++) ald_member_name(s, table, base, i, &members[i]);
        heap_free(table);
        if (!members) return ERR_NO_MEMORY;
        *out = members;
        return ERR_OK;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(ald_format)

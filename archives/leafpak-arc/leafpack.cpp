// LEAFPACK archives: a directory at the end of the file, scrambled like the members with one of seven keys.
//
//   0    "LEAFPACK"
//   8    plain form: u16 record count N; member data may start at 10
//        ":M" form: the bytes ":M", and at 16 the u16 N + COUNT_BIAS; member data may start at 18; key 0
//   ...  member data, up to M = window size - 24 N
//   M    N records of 24 bytes, scrambled as one run from key position 0:
//          0   base name[8], ended by a NUL or a space, or 8 characters long
//          8   extension[4], NUL-terminated, at most 3 characters (empty: none)
//          12  u32 offset from the window start: lowest <= offset < M (lowest 10, or 18 for ":M")
//          16  u32 size: 1..M - lowest, offset + size <= M
//          20  not read
//
// Scrambling subtracts the key byte by byte (plain = stored - key[position]), the position cycling through the
// key; the directory and every member start at position 0. A plain archive names no key: keys 1..6 are tried
// in turn until the directory makes sense. A member is named base "." extension, or base alone without an
// extension: at most one ".", no byte below 0x20, no drive, no directory and a non-empty base.
//
// Shortcut tail: "D\n", the key id in decimal, "\n".
//
// Refusals: ERR_NOT_SUPPORTED for a wrong magic, no records, a directory longer than the data area allows, and a
// directory no key makes sense of (":M": key 0 only); ERR_BAD_SHORTCUT for a tail not of the form above with
// a key id 0..6; ERR_CORRUPT for a shortcut window outside the archive file; ERR_NO_MEMORY, ERR_OPEN,
// ERR_WRITE and ERR_CANCELLED as their names say.
#include <cstring>

#include "frames.h"
#include "le_loads.h"
#include "named_dir.h"

namespace {

constexpr uint32_t RECORD_SIZE = 24;
constexpr uint32_t HEADER_SIZE = 18;
// The ":M" form stores its record count this much higher. The games' value is not known: this is a stand-in,
// so ":M" archives are read only when made with it.
constexpr uint16_t COUNT_BIAS = 0x1D5A;

struct leafpack_key {
    uint8_t length;
    uint8_t bytes[22];
};

// Every LEAFPACK archive is scrambled with one of these; the ":M" form with key 0.
constexpr leafpack_key KEYS[] = {
    {13, {0x3E, 0x91, 0xC0, 0x7A, 0x5D, 0x22, 0xB8, 0xF4, 0x19, 0x0C, 0x6E, 0x4A, 0x7B}},
    {11, {0xA4, 0x0F, 0x62, 0xD9, 0x1B, 0x87, 0x3C, 0xE5, 0x50, 0x2A, 0x96}},
    {11, {0x7C, 0xE1, 0x05, 0xB3, 0x48, 0x9F, 0x26, 0xDA, 0x61, 0x0E, 0xC4}},
    {11, {0x19, 0xD6, 0x8A, 0x43, 0xF0, 0x2B, 0x75, 0xCE, 0x0D, 0x94, 0xB7}},
    {11, {0xE8, 0x33, 0xA7, 0x0C, 0x5F, 0x96, 0x21, 0xBD, 0x4E, 0x78, 0x0A}},
    {11, {0x62, 0xBD, 0x1E, 0x84, 0xF9, 0x07, 0xD3, 0x58, 0x2C, 0xA1, 0x6F}},
    {22, {0x0B, 0x7E, 0xC2, 0x35, 0xA9, 0x64, 0x1D, 0xF8, 0x93, 0x4C, 0x27, 0xBA, 0x6D, 0x02, 0xE7, 0x51, 0x98,
          0x3F, 0xC6, 0x8D, 0x40, 0xF5}},
};
constexpr int KEY_COUNT = sizeof(KEYS) / sizeof(KEYS[0]);
constexpr int MARKED_KEY = 0;

// Subtracts the key from length bytes, starting at key position `position`; the position after the last byte
// comes back, so that a member can be unscrambled piece by piece.
uint32_t leafpack_unscramble(BYTE* data, uint32_t length, int key, uint32_t position) {
    const leafpack_key& k = KEYS[key];
    for (uint32_t i = 0; i < length; i++) {
        data[i] = (BYTE)(data[i] - k.bytes[position]);
        if (++position == k.length) position = 0;
    }
    return position;
}

// A member as the frames see it: the record after its name is composed, with the archive's key.
struct leafpack_entry {
    char name[13];  // base "." extension, terminated
    uint8_t key;
    uint32_t offset;
    uint32_t size;
};
static_assert(sizeof(leafpack_entry) == RECORD_SIZE, "entries take the place of the records they come from");

// Checks the unscrambled records in order and turns each into its entry in place; false at the first record
// that does not make sense (the records are then partly overwritten).
bool leafpack_check_directory(BYTE* records, uint32_t count, uint32_t lowest, uint32_t m) {
    for (uint32_t i = 0; i < count; i++) {
        BYTE r[RECORD_SIZE];
        memcpy(r, records + (uint64_t)i * RECORD_SIZE, RECORD_SIZE);
        const uint32_t offset = load_u32le(r + 12), size = load_u32le(r + 16);
        // lowest <= m holds (read_index refuses a longer directory), so m - lowest cannot wrap.
        if (offset < lowest || offset >= m || size == 0 || size > m - lowest || !range_fits(offset, size, m))
            return false;
        char name[13];
        uint32_t n = 0;
        while (n < 8 && r[n] && r[n] != ' ') name[n] = (char)r[n], n++;
        uint32_t e = 0;
        while (e < 4 && r[8 + e]) e++;
        if (e == 4) return false;  // no terminator
        if (e) {
            name[n++] = '.';
            memcpy(name + n, r + 8, e);
            n += e;
        }
        name[n] = 0;
        if (!named_dir_name_ok(name, 0)) return false;
        leafpack_entry& out = ((leafpack_entry*)records)[i];
        memset(&out, 0, sizeof(out));
        memcpy(out.name, name, n + 1);
        out.offset = offset;
        out.size = size;
    }
    return true;
}

ERRCODE read_index(bytestream& s, leafpack_entry** out_entries, uint32_t* out_count, int* out_key) {
    const uint64_t window = s.size();
    if (window < HEADER_SIZE) return ERR_NOT_SUPPORTED;
    BYTE head[HEADER_SIZE];
    s.seek(0, SEEK_FROM_START);
    if (s.read(head, HEADER_SIZE) != HEADER_SIZE || memcmp(head, "LEAFPACK", 8) != 0) return ERR_NOT_SUPPORTED;
    const bool marked = head[8] == ':' && head[9] == 'M';
    const uint32_t count = marked ? (uint16_t)(load_u16le(head + 16) - COUNT_BIAS) : load_u16le(head + 8);
    const uint32_t lowest = marked ? 18 : 10;
    const uint64_t directory = (uint64_t)RECORD_SIZE * count;
    // A directory that reaches below the lowest member offset leaves no data area to check members against.
    if (count == 0 || directory > window - lowest) return ERR_NOT_SUPPORTED;
    const uint32_t m = (uint32_t)(window - directory);

    BYTE* block = heap_alloc(2 * directory);
    if (!block) return ERR_NO_MEMORY;
    BYTE* stored = block + directory;
    s.seek(m, SEEK_FROM_START);
    if (s.read(stored, (uint32_t)directory) == directory) {
        const int first = marked ? MARKED_KEY : 1, last = marked ? MARKED_KEY : KEY_COUNT - 1;
        for (int key = first; key <= last; key++) {
            memcpy(block, stored, (size_t)directory);
            leafpack_unscramble(block, (uint32_t)directory, key, 0);
            if (!leafpack_check_directory(block, count, lowest, m)) continue;
            auto* entries = (leafpack_entry*)block;
            for (uint32_t i = 0; i < count; i++) entries[i].key = (uint8_t)key;
            *out_entries = entries;
            *out_count = count;
            *out_key = key;
            return ERR_OK;
        }
    }
    heap_free(block);
    return ERR_NOT_SUPPORTED;
}

// A member's window read through its key: each read unscrambles what it hands out by its place in the member.
// Only read() is meant for it (the writer of member data reads nothing else).
class leafpack_member : public bytestream {
public:
    leafpack_member(_callbackinfo* cb, int key) : bytestream(cb), key(key) {}
    uint32_t read(void* dst, uint32_t n) override {
        const uint32_t at = (uint32_t)tell();
        const uint32_t got = bytestream::read(dst, n);
        leafpack_unscramble((BYTE*)dst, got, key, at % KEYS[key].length);
        return got;
    }

private:
    int key;
};

struct leafpack_format {
    using entry_type = leafpack_entry;

    static ERRCODE read_index(bytestream& s, leafpack_entry** entries, uint32_t* count) {
        int key = 0;
        return ::read_index(s, entries, count, &key);
    }

    static ERRCODE write_member(bytestream& s, const leafpack_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        if (writes_shortcut(s, cb)) {
            char tail[8];
            format_bounded(tail, sizeof(tail), "D\n%d\n", e.key);
            return write_member_shortcut(s, e.offset, e.size, out_dir, name, cb, with_progress, tail,
                                         (uint32_t)strlen(tail));
        }
        leafpack_member member(s.callback_info(), e.key);
        ERRCODE r = open_member_plain(member, s, e.offset, e.size) ? ERR_OK : ERR_OPEN;
        if (r == ERR_OK) r = write_member_data(member, 0, e.size, out_dir, name, cb, with_progress);
        member.close();
        return r;
    }

    using tail_type = int;  // the key

    // "D\n", the key id, and a LF that ends the tail.
    static bool parse_tail(const char* tail, uint32_t length, int& key) {
        uint32_t at = 2, id = 0;
        if (length <= 3 || tail[0] != 'D' || tail[1] != '\n' || tail[length - 1] != '\n' ||
            !read_tail_number(tail, length, &at, &id) || at != length || id >= (uint32_t)KEY_COUNT)
            return false;
        key = (int)id;
        return true;
    }

    // The member's window read and unscrambled from key position 0, as a member stream reads it.
    static ERRCODE decode_shortcut(bytestream& s, int key, BYTE** block, uint32_t* length) {
        const ERRCODE r = read_whole_window(s, block, length);
        if (r == ERR_OK) leafpack_unscramble(*block, *length, key, 0);
        return r;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(leafpack_format)
VMX_SHORTCUT_EXPORT(leafpack_format)

// HAD archives: the members stored from the start, then a directory at the end that is found by reading
// backwards from the archive's end.
//
//   0        member data up to the data end E
//   E        [marked form only: 0x00 "/"]
//            records in file order: a separator byte, a name of 1 to 16 characters, u32 offset
//            The separator is 0x00, except the first record's in the marked form, which is "/".
//
// Offsets rise strictly from record to record; member i runs from its offset to the next record's, the last
// one to E. Reading backwards from the end: the u32 before the reading position ends the directory when it is
// not below its own position; otherwise the name runs back to its separator, and a name byte that is not a
// separator, below 0x20, 0xFF or a second dot after 16 name bytes ends the directory as well, without that
// record, as does a name not printable in the code page or not a plain file name. In the plain form E is the
// first record's separator position; in the marked form the position of the 0x00 before "/".
//
// Refusals (ERR_NOT_SUPPORTED): 4 bytes or less; a scan that needs a byte before the start; fewer than two
// records; a marked form without 0x00 "/" before it; offsets not rising or not below E.
#include <cstring>

#include "named_dir.h"

namespace {

// A name of 16 characters is whole here, one byte wider than the family's entry.
struct had_entry {
    char name[17];
    uint32_t offset;  // relative to the archive's window
    uint32_t size;
};

// Bytes at positions below where the last one was read, through a buffer refilled from lower positions.
class backward_reader {
public:
    explicit backward_reader(bytestream& s) : s(s) {}
    uint8_t at(uint64_t position) {
        if (position < low || position >= low + filled) {
            low = position + 1 > sizeof(buffer) ? position + 1 - sizeof(buffer) : 0;
            filled = (uint32_t)(position + 1 - low);
            s.seek(low, SEEK_FROM_START);
            if (s.read(buffer, filled) != filled) memset(buffer, 0, sizeof(buffer));
        }
        return buffer[position - low];
    }

private:
    bytestream& s;
    uint64_t low = 0;
    uint32_t filled = 0;
    uint8_t buffer[4096];
};

// Every character printable in the code page, a double-byte character whole.
bool printable(const char* name) {
    for (const unsigned char* p = (const unsigned char*)name; *p; p++) {
        unsigned c = *p;
        if (_ismbblead(c)) {
            if (!p[1]) return false;
            c = c << 8 | *++p;
        }
        if (!_ismbcprint(c)) return false;
    }
    return true;
}

struct scan_result {
    uint32_t count = 0;  // records kept
    uint64_t data_end = 0;
};

// One scan of the directory from the end. Records go to out[0], out[1], ... from the last in the file to the
// first, while room lasts; false for a refused archive.
bool scan(bytestream& s, uint64_t window, had_entry* out, uint32_t room, scan_result* result) {
    backward_reader r(s);
    uint64_t position = window;
    uint32_t count = 0;
    uint64_t later_offset = 0, last_member_offset = 0;
    bool marked = false;
    for (;;) {
        if (position < 4) return false;
        const uint64_t field = position - 4;
        const uint32_t offset = r.at(field) | r.at(field + 1) << 8 | r.at(field + 2) << 16 | (uint32_t)r.at(field + 3) << 24;
        if (offset >= field) break;
        char reversed[16];
        uint32_t length = 0, dots = 0;
        uint64_t at = field;
        uint8_t c = 0;
        bool ends_directory = false;
        for (;;) {
            if (at == 0) return false;
            c = r.at(--at);
            if (c == '/' || c == 0) break;
            if (length == 16 || c < 0x20 || c == 0xFF || (c == '.' && ++dots > 1)) {
                ends_directory = true;
                break;
            }
            reversed[length++] = (char)c;
        }
        if (ends_directory) break;
        char name[17];
        for (uint32_t i = 0; i < length; i++) name[i] = reversed[length - 1 - i];
        name[length] = 0;
        if (!printable(name) || !named_dir_name_ok(name, 0)) break;
        if (count == 0)
            last_member_offset = offset;
        else if (offset >= later_offset)
            return false;
        if (count < room) {
            memcpy(out[count].name, name, length + 1);
            out[count].offset = offset;
        }
        count++;
        later_offset = offset;
        position = at;
        if (c == '/') {
            marked = true;
            break;
        }
    }
    if (count < 2) return false;
    uint64_t data_end = position;
    if (marked) {
        if (position < 2 || r.at(position - 2) != 0 || r.at(position - 1) != '/') return false;
        data_end = position - 2;
    }
    if (last_member_offset >= data_end) return false;
    result->count = count;
    result->data_end = data_end;
    return true;
}

struct had_format {
    using entry_type = had_entry;

    static ERRCODE read_index(bytestream& s, had_entry** entries_out, uint32_t* count_out) {
        const uint64_t window = s.size();
        if (window <= 4) return ERR_NOT_SUPPORTED;
        scan_result judged, filled;
        if (!scan(s, window, nullptr, 0, &judged)) return ERR_NOT_SUPPORTED;
        auto* entries = (had_entry*)heap_alloc_array(judged.count, sizeof(had_entry));
        if (!entries) return ERR_NO_MEMORY;
        // The file may have changed since the first scan: the second must find the same directory.
        if (!scan(s, window, entries, judged.count, &filled) || filled.count != judged.count ||
            filled.data_end != judged.data_end) {
            heap_free(entries);
            return ERR_NOT_SUPPORTED;
        }
        const uint32_t n = judged.count;
        for (uint32_t i = 0; i < n / 2; i++) {
            const had_entry t = entries[i];
            entries[i] = entries[n - 1 - i];
            entries[n - 1 - i] = t;
        }
        for (uint32_t i = 0; i < n; i++) {
            const uint64_t end = i + 1 < n ? entries[i + 1].offset : judged.data_end;
            entries[i].size = (uint32_t)(end - entries[i].offset);
        }
        *entries_out = entries;
        *count_out = n;
        return ERR_OK;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(had_format)

// Elf ARC archives of split files: a table of parts; the parts of each file are joined and unpacked.
//
//   0          u32 N: table entries, 1..99999; 28 N below the window size T
//   4          N entries of 28 bytes, plain or scrambled (elfarc_index.h):
//                0   name[20]: 1..19 characters, byte 19 zero; the extension is "." and three digits
//                20  u32 size S: 1..T - D
//                24  u32 offset O from the window start: D <= O < T, O + S <= T; offsets rise strictly and
//                    no part runs into the next (O + S <= the next entry's O)
//   D = 4+28N  part data
//
// A file NAME is made of the entries NAME.000, NAME.001, ... (names compared case-insensitively). NAME.000
// starts with a 12-byte header: u32 P (parts, at least 1), u32 U (unpacked size, at least 1), 4 bytes extension
// (1..3 characters and a zero; no byte below 0x20, no separator, ":" or "."). Each part holds one LZSS stream
// (reference layout 0, a ring of 4096 zeros written from 4078, flag bits from bit 0, 1 = literal), begun
// afresh in every part while the output runs on. The file is written as NAME.EXT; entries that are not .000
// parts are never written by themselves.
//
// Shortcut tail: "C\n" U "\n" P "\n", then the position (from the start of the archive file) and the size of
// parts 1..P-1, each followed by "\n"; the shortcut's own offset and size are those of part 0.
//
// Shortcut progress: 0 before the text, then 100 k / P before part k's line (k = 1..P-1), then 100; a cancel
// leaves the text written so far.
//
// Refusals: ERR_NOT_SUPPORTED for a table that no reading passes, offsets that do not rise, parts that overlap,
// a bad part header, a missing part or no file at all (all found in reading the table, so IsSupported, listing
// and extraction alike refuse them), and, when a file is unpacked, part data that does not give exactly U bytes
// with every code byte of the last part used; ERR_NO_MEMORY for U above 256 MiB (the cap of every unpacked
// member) or when the heap refuses; ERR_BAD_SHORTCUT for a tail not of the form above; ERR_CORRUPT for a
// shortcut part outside the archive file; ERR_NOT_SUPPORTED for a tail whose parts overlap; ERR_OPEN, ERR_WRITE
// and ERR_CANCELLED as their names say.
#include <algorithm>
#include <cstring>

#include "elfarc_index.h"
#include "frames.h"
#include "lzss.h"
#include "packed.h"

namespace {

constexpr elfarc_layout LAYOUT = {20, false, NAME_ANY_DOTS};
constexpr uint32_t ENTRY_SIZE = 28;
constexpr uint32_t PART_HEADER_SIZE = 12;
constexpr uint32_t MAX_PARTS = 1000;  // part numbers have three digits
constexpr uint32_t NOT_FOUND = 0xFFFFFFFFu;

// The archive's members are its files: the frames take the file records of the index block as their entries.
struct elfarc_file {
    char name[20];         // NAME "." extension
    uint32_t size;         // of the .000 part
    uint32_t offset;       // of the .000 part, from the window start
    uint32_t parts;        // P
    uint32_t unpacked;     // U
    uint32_t number;       // this record's place among the file records
    uint32_t table_count;  // N: the table's entries, which lie before the file records in the index block
};
static_assert(sizeof(elfarc_file) == 44, "a file record is 44 bytes");

// One block holds the index: the N descrambled entries, up to N file records, and the entry numbers sorted by
// name (then by number) that find_part searches.
constexpr uint64_t INDEX_BYTES_PER_ENTRY = ENTRY_SIZE + sizeof(elfarc_file) + sizeof(uint32_t);

struct index_view {
    const BYTE* entries;
    elfarc_file* files;
    uint32_t* by_name;
    uint32_t count;
};

index_view view_of(BYTE* block, uint32_t count) {
    return {block, (elfarc_file*)(block + (uint64_t)ENTRY_SIZE * count),
            (uint32_t*)(block + (uint64_t)(ENTRY_SIZE + sizeof(elfarc_file)) * count), count};
}

// The index block a file record lies in, found from the record itself: its place among the file records, which
// follow the table's N entries.
BYTE* index_block(const elfarc_file& f) {
    return (BYTE*)(&f - f.number) - (uint64_t)ENTRY_SIZE * f.table_count;
}

const char* entry_name(const index_view& v, uint32_t i) { return (const char*)v.entries + (uint64_t)i * ENTRY_SIZE; }

int compare_names(const char* a, const char* b) { return _mbsicmp((const unsigned char*)a, (const unsigned char*)b); }

// The first entry whose name equals name case-insensitively, or NOT_FOUND; a binary search, so that a table of
// many parts is checked in N log N.
uint32_t find_part(const index_view& v, const char* name) {
    const uint32_t* begin = v.by_name;
    const uint32_t* end = v.by_name + v.count;
    const uint32_t* it = std::lower_bound(begin, end, name, [&](uint32_t i, const char* n) {
        return compare_names(entry_name(v, i), n) < 0;
    });
    return it != end && compare_names(entry_name(v, *it), name) == 0 ? *it : NOT_FOUND;
}

// NAME and a part number as the table names the part.
void part_name(char* out, const char* base, uint32_t number) {
    format_bounded(out, 24, "%s.%03u", base, (unsigned)number);
}

struct part_header {
    uint32_t parts;
    uint32_t unpacked;
    char extension[4];
};

// The extension becomes part of an output name and, through it, is how a file's parts are found again: it
// must be a name's extension and nothing more.
bool extension_ok(const char* e) {
    if (!e[0] || e[3]) return false;
    for (const unsigned char* p = (const unsigned char*)e; *p; p++)
        if (*p < 0x20 || *p == '/' || *p == '\\' || *p == ':' || *p == '.') return false;
    return true;
}

bool read_part_header(bytestream& s, uint32_t offset, part_header* h) {
    s.seek(offset, SEEK_FROM_START);
    h->parts = s.read_u32le();
    h->unpacked = s.read_u32le();
    return s.read(h->extension, 4) == 4 && s.error() == 0 && h->parts >= 1 && h->unpacked >= 1 &&
           extension_ok(h->extension);
}

ERRCODE read_index(bytestream& s, BYTE** out_block, uint32_t* out_count, uint32_t* out_files) {
    const auto entry_ok = [](const BYTE* e, uint64_t data_start, uint64_t window) {
        char name[21];
        if (!elfarc_entry_ok(e, LAYOUT, data_start, window, name)) return false;
        const size_t n = strlen(name);
        return n > 4 && name[n - 4] == '.' && name[n - 3] >= '0' && name[n - 3] <= '9' && name[n - 2] >= '0' &&
               name[n - 2] <= '9' && name[n - 1] >= '0' && name[n - 1] <= '9';
    };
    BYTE* block = nullptr;
    uint32_t count = 0;
    ERRCODE r = elfarc_read_table(s, LAYOUT, 3, nullptr, INDEX_BYTES_PER_ENTRY, entry_ok, &block, &count);
    if (r != ERR_OK) return r;
    // Parts that share bytes would let a small archive claim a file as large as all their sizes together: with
    // none shared, a file's code is at most the archive. The offsets rise, so each part need only end before the
    // next begins; offset + size <= the window holds for every entry, so the sum fits.
    for (uint32_t i = 1; i < count; i++) {
        const BYTE* e = block + (uint64_t)i * ENTRY_SIZE;
        if ((uint64_t)elfarc_offset(e - ENTRY_SIZE, LAYOUT) + elfarc_size(e - ENTRY_SIZE, LAYOUT) >
            elfarc_offset(e, LAYOUT)) {
            heap_free(block);
            return ERR_NOT_SUPPORTED;
        }
    }
    // Per entry: how many parts after its .000 part were found in a row.
    auto* found_parts = (uint16_t*)heap_alloc_array(count, sizeof(uint16_t));
    auto fail = [&](ERRCODE r) {
        heap_free(block);
        heap_free(found_parts);
        return r;
    };
    if (!found_parts) return fail(ERR_NO_MEMORY);

    index_view v = view_of(block, count);
    for (uint32_t i = 0; i < count; i++) v.by_name[i] = i;
    std::sort(v.by_name, v.by_name + count, [&](uint32_t a, uint32_t b) {
        const int c = compare_names(entry_name(v, a), entry_name(v, b));
        return c != 0 ? c < 0 : a < b;
    });

    uint32_t files = 0;
    for (uint32_t i = 0; i < count; i++) {
        const BYTE* e = v.entries + (uint64_t)i * ENTRY_SIZE;
        const char* n = entry_name(v, i);
        const size_t length = strlen(n);
        if (compare_names(n + length - 4, ".000") != 0) continue;
        part_header h;
        if (elfarc_size(e, LAYOUT) <= PART_HEADER_SIZE || !read_part_header(s, elfarc_offset(e, LAYOUT), &h) ||
            h.parts > MAX_PARTS)
            return fail(ERR_NOT_SUPPORTED);
        char base[20];
        memcpy(base, n, length - 4);
        base[length - 4] = 0;
        // Entries of equal names have the same parts: what was found for the first of them holds for all, so
        // that many copies of one file are checked once.
        uint16_t& found = found_parts[find_part(v, n)];
        while (found < h.parts - 1) {
            char wanted[24];
            part_name(wanted, base, found + 1u);
            if (find_part(v, wanted) == NOT_FOUND) return fail(ERR_NOT_SUPPORTED);
            found++;
        }
        elfarc_file& f = v.files[files];
        format_bounded(f.name, sizeof(f.name), "%s.%s", base, h.extension);
        f.size = elfarc_size(e, LAYOUT);
        f.offset = elfarc_offset(e, LAYOUT);
        f.parts = h.parts;
        f.unpacked = h.unpacked;
        f.number = files++;
        f.table_count = count;
    }
    if (files == 0) return fail(ERR_NOT_SUPPORTED);
    heap_free(found_parts);
    *out_block = block;
    *out_count = count;
    *out_files = files;
    return ERR_OK;
}

struct elfarc_part {
    uint32_t offset;  // from the start of the stream's window
    uint32_t size;
};

// One part's code, n bytes from the stream's position, into out[*produced..unpacked) with a fresh ring. Leaves
// the code bytes not used in *left. False for a reference cut short by the end of the code or reaching past U.
bool unpack_part(bytestream& s, uint32_t n, BYTE* out, uint32_t unpacked, uint32_t* produced, uint32_t* left) {
    BYTE ring[LZSS_RING_SIZE] = {};
    uint32_t w = LZSS_RING_START, o = *produced, flags = 0, bits = 0;
    while (n > 0 && o < unpacked) {
        if (bits == 0) {
            flags = s.read_byte();
            bits = 8;
            if (--n == 0) break;
        }
        if (flags & 1) {
            const BYTE c = s.read_byte();
            n--;
            out[o++] = c;
            ring[w] = c;
            w = (w + 1) & (LZSS_RING_SIZE - 1);
        } else {
            if (n < 2) return false;
            const uint32_t b0 = s.read_byte(), b1 = s.read_byte();
            n -= 2;
            uint32_t from = b0 | (b1 & 0xF0) << 4;
            const uint32_t length = (b1 & 0x0F) + 3;
            // Bytes past U would make the file longer than its header says.
            if (length > unpacked - o) return false;
            for (uint32_t k = length; k > 0; k--) {
                const BYTE c = ring[from];
                out[o++] = c;
                ring[w] = c;
                w = (w + 1) & (LZSS_RING_SIZE - 1);
                from = (from + 1) & (LZSS_RING_SIZE - 1);
            }
        }
        flags >>= 1;
        bits--;
    }
    *produced = o;
    *left = n;
    return s.error() == 0;
}

// Joins and unpacks the file whose parts are given in order (part 0 first). The header of part 0 must name
// exactly that many parts. The block (U bytes, the caller's) and U come back on ERR_OK.
ERRCODE unpack_file(bytestream& s, const elfarc_part* parts, uint32_t count, BYTE** out, uint32_t* out_size) {
    part_header h;
    if (parts[0].size <= PART_HEADER_SIZE || !read_part_header(s, parts[0].offset, &h) || h.parts != count)
        return ERR_NOT_SUPPORTED;
    uint64_t code = parts[0].size - PART_HEADER_SIZE;
    for (uint32_t k = 1; k < count; k++) code += parts[k].size;
    // The parts' code is the generic layout 0, which can give no more than lzss_max_output of it.
    if (h.unpacked > lzss_max_output(code)) return ERR_NOT_SUPPORTED;
    BYTE* block = alloc_member(h.unpacked);
    if (!block) return ERR_NO_MEMORY;
    uint32_t produced = 0, left = 0;
    for (uint32_t k = 0; k < count; k++) {
        uint32_t n = parts[k].size;
        if (k == 0) {
            n -= PART_HEADER_SIZE;
            s.seek((uint64_t)parts[0].offset + PART_HEADER_SIZE, SEEK_FROM_START);
        } else {
            s.seek(parts[k].offset, SEEK_FROM_START);
        }
        if (!unpack_part(s, n, block, h.unpacked, &produced, &left)) {
            heap_free(block);
            return ERR_NOT_SUPPORTED;
        }
    }
    if (produced != h.unpacked || left != 0) {
        heap_free(block);
        return ERR_NOT_SUPPORTED;
    }
    *out = block;
    *out_size = h.unpacked;
    return ERR_OK;
}

// ERR_NOT_SUPPORTED when two of the parts share bytes, which the parts of a table never do.
ERRCODE check_parts_apart(const elfarc_part* parts, uint32_t count) {
    auto* sorted = (elfarc_part*)heap_alloc_array(count, sizeof(elfarc_part));
    if (!sorted) return ERR_NO_MEMORY;
    memcpy(sorted, parts, (size_t)count * sizeof(elfarc_part));
    std::sort(sorted, sorted + count, [](const elfarc_part& a, const elfarc_part& b) { return a.offset < b.offset; });
    ERRCODE r = ERR_OK;
    for (uint32_t k = 1; k < count && r == ERR_OK; k++)
        if ((uint64_t)sorted[k - 1].offset + sorted[k - 1].size > sorted[k].offset) r = ERR_NOT_SUPPORTED;
    heap_free(sorted);
    return r;
}

// The parts of a file, looked up in the table by NAME.nnn. A heap block of f.parts records.
ERRCODE gather_parts(const index_view& v, const elfarc_file& f, elfarc_part** out) {
    auto* parts = (elfarc_part*)heap_alloc_array(f.parts, sizeof(elfarc_part));
    if (!parts) return ERR_NO_MEMORY;
    char base[_MAX_FNAME];
    _splitpath(f.name, nullptr, nullptr, base, nullptr);
    parts[0] = {f.offset, f.size};
    for (uint32_t k = 1; k < f.parts; k++) {
        char wanted[24];
        part_name(wanted, base, k);
        const uint32_t i = find_part(v, wanted);
        if (i == NOT_FOUND) {
            heap_free(parts);
            return ERR_CORRUPT;
        }
        const BYTE* e = v.entries + (uint64_t)i * ENTRY_SIZE;
        parts[k] = {elfarc_offset(e, LAYOUT), elfarc_size(e, LAYOUT)};
    }
    *out = parts;
    return ERR_OK;
}

bool write_text(HANDLE out, const char* text) {
    const DWORD length = (DWORD)strlen(text);
    DWORD written = 0;
    return WriteFile(out, text, length, &written, nullptr) && written == length;
}

// The shortcut text of a file: the five lines naming part 0, "C\n" U "\n" P "\n", then the position (from the
// start of the archive file) and size of each further part, one part at a time with its progress, so that the
// host can stop a file of many parts between them; what was written until then stays.
ERRCODE write_shortcut(bytestream& s, const elfarc_file& f, const elfarc_part* parts, const char* out_dir,
                       const char* name, const _callbackinfo* cb, bool with_progress) {
    HANDLE out = create_member_file(out_dir, name);
    if (out == INVALID_HANDLE_VALUE) return ERR_WRITE;
    progress_reporter reporter(100, 2, cb);
    // The tag is the host's text; it is used up to its terminator or the end of its field.
    char tag[PATH_BUFFER];
    memcpy(tag, cb->shortcut_tag, sizeof(tag) - 1);
    tag[sizeof(tag) - 1] = 0;
    // format_shortcut_text holds the archive to positions in its file, which base_offset() then gives.
    const uint32_t base = s.base_offset();
    char text[1024], counts[32];
    ERRCODE r = ERR_OK;
    if (!format_shortcut_text(text, sizeof(text), s, f.offset, f.size, tag) ||
        !format_bounded(counts, sizeof(counts), "C\n%u\n%u\n", (unsigned)f.unpacked, (unsigned)f.parts))
        r = ERR_WRITE;
    else if (with_progress && reporter.update(0, false))
        r = ERR_CANCELLED;
    else if (!write_text(out, text) || !write_text(out, counts))
        r = ERR_WRITE;
    for (uint32_t k = 1; k < f.parts && r == ERR_OK; k++) {
        char line[32];
        if (with_progress && reporter.update((int)(100ull * k / f.parts), false))
            r = ERR_CANCELLED;
        else if (!format_bounded(line, sizeof(line), "%u\n%u\n", (unsigned)(base + parts[k].offset),
                                 (unsigned)parts[k].size) ||
                 !write_text(out, line))
            r = ERR_WRITE;
    }
    CloseHandle(out);
    return r;
}

// Unpacks one file and writes its data, or its shortcut text.
ERRCODE write_file(bytestream& s, const index_view& v, const elfarc_file& f, const char* out_dir,
                   const char* name, const _callbackinfo* cb, bool with_progress) {
    elfarc_part* parts = nullptr;
    ERRCODE r = gather_parts(v, f, &parts);
    if (r != ERR_OK) return r;
    BYTE* data = nullptr;
    uint32_t size = 0;
    r = unpack_file(s, parts, f.parts, &data, &size);
    if (r == ERR_OK && writes_shortcut(s, cb)) {
        heap_free(data);
        r = write_shortcut(s, f, parts, out_dir, name, cb, with_progress);
    } else if (r == ERR_OK) {
        // The unpacked bytes are the member as it is: a shortcut text among them is data, never followed.
        bytestream member(s.callback_info());
        member.open_memory(s.name(), data, size, true, 0);
        r = write_member_data(member, 0, size, out_dir, name, cb, with_progress);
        member.close();
    }
    heap_free(parts);
    return r;
}

// The numbers of a shortcut tail from `at` to its end, none of them 0; at most `room` are stored, their count
// goes to *count.
bool tail_numbers(const char* tail, uint32_t length, uint32_t at, uint32_t* numbers, uint32_t room, uint32_t* count) {
    uint32_t n = 0;
    while (at < length) {
        if (n == room || !read_tail_number(tail, length, &at, &numbers[n]) || numbers[n] == 0) return false;
        n++;
    }
    *count = n;
    return true;
}

// A shortcut's tail read back: U and the file's parts, part 0 the shortcut's own window.
struct elfarc_tail {
    uint32_t unpacked = 0;
    uint32_t count = 0;
    elfarc_part* parts = nullptr;

    elfarc_tail() = default;
    elfarc_tail(const elfarc_tail&) = delete;
    elfarc_tail& operator=(const elfarc_tail&) = delete;
    ~elfarc_tail() { heap_free(parts); }
};

// The file records, as read_index hands them to the frames.
struct elfarc_index {
    elfarc_file* entries;
    uint32_t count;
};

struct elfarc4dj_format {
    using entry_type = elfarc_file;
    using index_type = elfarc_index;

    static ERRCODE read_index(bytestream& s, elfarc_index& index) {
        BYTE* block = nullptr;
        uint32_t count = 0;
        const ERRCODE r = ::read_index(s, &block, &count, &index.count);
        if (r == ERR_OK) index.entries = view_of(block, count).files;
        return r;
    }

    static ERRCODE write_member(bytestream& s, const elfarc_file& f, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        return write_file(s, view_of(index_block(f), f.table_count), f, out_dir, name, cb, with_progress);
    }

    // The whole index block goes with its file records.
    static void free_entries(elfarc_file* files, uint32_t) { heap_free(index_block(files[0])); }

    using tail_type = elfarc_tail;

    static ERRCODE parse_tail(const char* tail, uint32_t length, uint32_t offset, uint32_t size, elfarc_tail& t) {
        if (length <= 3 || tail[0] != 'C' || tail[1] != '\n') return ERR_BAD_SHORTCUT;
        const uint32_t room = length / 2 + 1;  // every number takes at least one digit and, but the last, a LF
        auto* numbers = (uint32_t*)heap_alloc_array(room, sizeof(uint32_t));
        if (!numbers) return ERR_NO_MEMORY;
        uint32_t n = 0;
        if (!tail_numbers(tail, length, 2, numbers, room, &n) || n < 2 || (uint64_t)n != 2ull * numbers[1]) {
            heap_free(numbers);
            return ERR_BAD_SHORTCUT;
        }
        t.unpacked = numbers[0];
        t.count = numbers[1];
        t.parts = (elfarc_part*)heap_alloc_array(t.count, sizeof(elfarc_part));
        if (!t.parts) {
            heap_free(numbers);
            return ERR_NO_MEMORY;
        }
        t.parts[0] = {offset, size};
        for (uint32_t k = 1; k < t.count; k++) t.parts[k] = {numbers[2 * k], numbers[2 * k + 1]};
        heap_free(numbers);
        return ERR_OK;
    }

    // The parts as the file holds them: a shortcut text there is packed data, not a link to follow.
    static ERRCODE open_window(bytestream& s, const char* archive_path, uint32_t, uint32_t) {
        return s.open_file(archive_path, GENERIC_READ, OPEN_EXISTING, 0, WHOLE_FILE) ? ERR_OK : ERR_OPEN;
    }

    static ERRCODE decode_shortcut(bytestream& s, const elfarc_tail& t, BYTE** block, uint32_t* length) {
        for (uint32_t k = 0; k < t.count; k++)
            if (!range_fits(t.parts[k].offset, t.parts[k].size, s.size())) return ERR_CORRUPT;
        ERRCODE r = check_parts_apart(t.parts, t.count);
        BYTE* data = nullptr;
        uint32_t size = 0;
        if (r == ERR_OK) r = unpack_file(s, t.parts, t.count, &data, &size);
        if (r == ERR_OK && size != t.unpacked) {
            heap_free(data);
            r = ERR_NOT_SUPPORTED;
        }
        if (r != ERR_OK) return r;
        *block = data;
        *length = size;
        return ERR_OK;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(elfarc4dj_format)
VMX_SHORTCUT_EXPORT(elfarc4dj_format)

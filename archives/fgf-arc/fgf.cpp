// FGF archives in two layouts.
//
// Numbered:
//   0        "@FGF"
//   4        u32 12
//   8        u32 N, 1 to 512
//   12       512 slots of 12 bytes: the first N are u32 not interpreted, u32 offset (from the start of the
//            archive), u32 size; the others are all zero
//   6156     member data
// Members are named <archive>-00001 and so on, with ".PNG" for members of 8 bytes or more that start with the
// PNG signature.
//
// Named:
//   0        u32 N, 1 to 300
//   4        300 u32: N zeros, then 0xFFFFFFFF
//   1204     300 u32: N member sizes (not 0), then zeros
//   2404     300 names of 260 bytes: N names (1 to 255 characters and NULs, byte 259 zero), then slots
//            starting with a NUL
//   80404    the members back to back in table order, the last ending at the archive's end
// Repeated names (compared byte for byte) are told apart: A.BMP, A.BMP, B.BMP, A.BMP become A-001.BMP,
// A-002.BMP, B.BMP, A-003.BMP; a later entry whose new name another entry already holds takes the next free
// number of its series, so that no member overwrites another.
//
// Refusals (ERR_NOT_SUPPORTED), when neither layout fits: numbered, 6156 bytes or fewer, another start, N = 0
// or above 512 or its records reaching the end, a member starting before the data or at or past the end, empty
// or running past the end, a used spare slot; named, fewer than 80404 bytes, N = 0 or above 300, markers or
// spare sizes out of place, a member of size 0 or running past the end, members not ending at the archive's end,
// a name that is empty, too long, unterminated, with a byte below 0x20, more than one dot, a drive or a
// directory part, or no file part, a used spare name slot. ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE, ERR_CANCELLED,
// ERR_NO_MEMBER as their names say.
#include <cstring>

#include "directory.h"
#include "le_loads.h"
#include "named_dir.h"

namespace {

constexpr char FGF_MAGIC[4] = {'@', 'F', 'G', 'F'};
constexpr uint32_t NUMBERED_SLOTS = 512;
constexpr uint32_t NUMBERED_DATA = 6156;
constexpr uint32_t NAMED_SLOTS = 300;
constexpr uint32_t NAMED_SIZES = 4 + 4 * NAMED_SLOTS;
constexpr uint32_t NAMED_NAMES = NAMED_SIZES + 4 * NAMED_SLOTS;
constexpr uint32_t NAME_FIELD = 260;
constexpr uint32_t NAMED_DATA = NAMED_NAMES + NAME_FIELD * NAMED_SLOTS;
constexpr uint32_t NAME_LIMIT = 255;
constexpr char PNG_SIGNATURE[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n'};

struct fgf_entry {
    char name[NAME_FIELD];  // NUL-terminated
    uint32_t offset;        // relative to the archive's window
    uint32_t size;
};
static_assert(sizeof(fgf_entry) == 268, "the entry record is 268 bytes");

ERRCODE read_fgf_numbered(bytestream& s, fgf_entry** entries_out, uint32_t* count_out) {
    const uint64_t window = s.size();
    if (window <= NUMBERED_DATA) return ERR_NOT_SUPPORTED;
    BYTE head[8];
    s.seek(0, SEEK_FROM_START);
    s.read(head, 8);
    const uint32_t n = s.read_u32le();
    if (memcmp(head, FGF_MAGIC, 4) != 0 || load_u32le(head + 4) != 12 ||
        n == 0 || n > NUMBERED_SLOTS || 12ull * n + 12 >= window)
        return ERR_NOT_SUPPORTED;
    auto pass = [&](auto entry_at, uint32_t* members) {
        s.seek(12, SEEK_FROM_START);
        for (uint32_t i = 0; i < NUMBERED_SLOTS; i++) {
            const uint32_t spare = s.read_u32le();
            const uint32_t offset = s.read_u32le();
            const uint32_t size = s.read_u32le();
            if (i >= n) {
                if (spare != 0 || offset != 0 || size != 0) return false;
                continue;
            }
            if (offset < NUMBERED_DATA || offset >= window || size == 0 || size > window - NUMBERED_DATA ||
                !range_fits(offset, size, window))
                return false;
            entry_at(i).offset = offset;
            entry_at(i).size = size;
        }
        *members = n;
        return true;
    };
    fgf_entry* entries = nullptr;
    uint32_t count = 0;
    ERRCODE r = judge_then_fill<fgf_entry>(pass, &entries, &count);
    if (r != ERR_OK) return r;
    char fname[_MAX_FNAME] = {};
    if (s.input_path()) _splitpath(s.input_path(), nullptr, nullptr, fname, nullptr);
    for (uint32_t i = 0; i < count; i++) {
        fgf_entry& e = entries[i];
        // The member's own bytes only: one shorter than the signature never borrows the next member's.
        char head[sizeof PNG_SIGNATURE];
        const bool png = e.size >= sizeof head && s.seek(e.offset, SEEK_FROM_START) == e.offset &&
                         s.read(head, sizeof head) == sizeof head && memcmp(head, PNG_SIGNATURE, sizeof head) == 0;
        if (!format_bounded(e.name, NAME_FIELD, "%s-%05u%s", fname, i + 1, png ? ".PNG" : "")) {
            heap_free(entries);
            return ERR_NOT_SUPPORTED;
        }
    }
    *entries_out = entries;
    *count_out = count;
    return ERR_OK;
}

bool fgf_name_ok(const char* field) {
    if (field[0] == 0 || field[NAME_FIELD - 1] != 0 || strlen(field) > NAME_LIMIT) return false;
    return named_dir_name_ok(field, 0);
}

// The later names of a series, as the tables of this layout number repeated names.
struct series {
    char base[_MAX_FNAME];
    char extension[_MAX_EXT];
};

bool name_taken(const fgf_entry* entries, uint32_t count, uint32_t except, const char* name) {
    for (uint32_t j = 0; j < count; j++)
        if (j != except && strcmp(entries[j].name, name) == 0) return true;
    return false;
}

// Tells repeated names apart: each entry, in order, renames the later entries of its name with -002, -003 ...
// and, when there were any, itself with -001. The new names are compared in turn. The numbering alone can leave
// two entries with one name (a stored A-002.BMP before two A.BMP): then the later one takes the lowest number of
// its series that no entry holds.
bool rename_repeats(fgf_entry* entries, uint32_t count) {
    series* of = (series*)heap_alloc_array(count, sizeof(series));
    bool* renamed = (bool*)heap_alloc_array(count, sizeof(bool));
    bool ok = of && renamed;
    const auto number = [&](uint32_t j, const char* base, const char* extension, uint32_t k) {
        return format_bounded(entries[j].name, NAME_FIELD, "%s-%03u%s", base, k, extension);
    };
    for (uint32_t i = 0; ok && i + 1 < count; i++) {
        char base[_MAX_FNAME], extension[_MAX_EXT];
        _splitpath(entries[i].name, nullptr, nullptr, base, extension);
        uint32_t k = 1;
        for (uint32_t j = i + 1; ok && j < count; j++) {
            if (strcmp(entries[i].name, entries[j].name) != 0) continue;
            ok = number(j, base, extension, ++k);
            memcpy(of[j].base, base, sizeof base);
            memcpy(of[j].extension, extension, sizeof extension);
            renamed[j] = true;
        }
        if (ok && k > 1) {
            ok = number(i, base, extension, 1);
            memcpy(of[i].base, base, sizeof base);
            memcpy(of[i].extension, extension, sizeof extension);
            renamed[i] = true;
        }
    }
    for (uint32_t j = 1; ok && j < count; j++) {
        bool repeated = false;
        uint32_t earlier = 0;
        for (; earlier < j && !repeated; earlier++) repeated = strcmp(entries[earlier].name, entries[j].name) == 0;
        if (!repeated) continue;
        // Two stored names that are alike are always renamed above: one of the two carries a series.
        const series& s = renamed[j] ? of[j] : of[earlier - 1];
        uint32_t k = 1;
        do ok = number(j, s.base, s.extension, k++);
        while (ok && name_taken(entries, count, j, entries[j].name));
    }
    heap_free(of);
    heap_free(renamed);
    return ok;
}

ERRCODE read_fgf_named(bytestream& s, fgf_entry** entries_out, uint32_t* count_out) {
    const uint64_t window = s.size();
    if (window < NAMED_DATA) return ERR_NOT_SUPPORTED;
    s.seek(0, SEEK_FROM_START);
    const uint32_t n = s.read_u32le();
    if (n == 0 || n > NAMED_SLOTS) return ERR_NOT_SUPPORTED;
    for (uint32_t i = 0; i < NAMED_SLOTS; i++)
        if (s.read_u32le() != (i < n ? 0 : 0xFFFFFFFFu)) return ERR_NOT_SUPPORTED;
    auto* entries = (fgf_entry*)heap_alloc_array(n, sizeof(fgf_entry));
    if (!entries) return ERR_NO_MEMORY;
    const auto refuse = [&]() {
        heap_free(entries);
        return ERR_NOT_SUPPORTED;
    };
    uint64_t at = NAMED_DATA;
    for (uint32_t i = 0; i < NAMED_SLOTS; i++) {
        const uint32_t size = s.read_u32le();
        if (i >= n) {
            if (size != 0) return refuse();
            continue;
        }
        if (size == 0 || size > window - NAMED_DATA || !range_fits(at, size, window)) return refuse();
        entries[i].offset = (uint32_t)at;
        entries[i].size = size;
        at += size;
    }
    if (at != window) return refuse();
    for (uint32_t i = 0; i < NAMED_SLOTS; i++) {
        char field[NAME_FIELD];
        if (s.read(field, NAME_FIELD) != NAME_FIELD) return refuse();
        if (i >= n) {
            if (field[0] != 0) return refuse();
            continue;
        }
        if (!fgf_name_ok(field)) return refuse();
        memcpy(entries[i].name, field, NAME_FIELD);
    }
    if (!rename_repeats(entries, n)) return refuse();
    *entries_out = entries;
    *count_out = n;
    return ERR_OK;
}

struct fgf_format {
    using entry_type = fgf_entry;

    static ERRCODE read_index(bytestream& s, fgf_entry** entries_out, uint32_t* count_out) {
        // Whatever keeps the numbered layout from fitting, a lack of memory included, the named one is tried.
        if (read_fgf_numbered(s, entries_out, count_out) == ERR_OK) return ERR_OK;
        s.seek(0, SEEK_FROM_START);
        return read_fgf_named(s, entries_out, count_out);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(fgf_format)

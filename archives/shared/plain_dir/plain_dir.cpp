// The shared record checks and name forms of the plain-directory archives.
#include "plain_dir.h"

#include <cstring>

bool plain_member_ok(uint32_t offset, uint32_t size, uint64_t lo, uint64_t hi) {
    // For lo = 32 and hi = 100, offset 90 passes with size 10 but fails with size 11.
    return size != 0 && offset >= lo && offset < hi && range_fits(offset, size, hi);
}

bool plain_record_ok(const char field[16], uint32_t offset, uint32_t size, uint64_t lo, uint64_t hi,
                     named_entry& e) {
    // A zero at byte 15 means a 15-byte copy always ends the name inside e.name.
    if (field[15] != 0) return false;
    named_dir_copy_name(e, field, 15);
    // e.name is written even when the record is refused; offset and size are set only on success.
    if (!plain_member_ok(offset, size, lo, hi) || !named_dir_name_ok(e.name, 0)) return false;
    e.offset = offset;
    e.size = size;
    return true;
}

ERRCODE read_name12_directory(bytestream& s, uint64_t at, uint32_t records, named_entry** entries,
                              uint32_t* count) {
    const uint64_t window = s.size();
    // Widened to 64 bits, so records * 16 cannot wrap before it is compared with the window.
    const uint64_t data_start = at + 16 * (uint64_t)records;
    // A member needs its own record plus the terminator.
    if (records < 2 || data_start >= window) return ERR_NOT_SUPPORTED;
    auto pass = [&](auto entry_at, uint32_t* members) {
        // Each call to pass seeks back to `at`, so it always starts from the first record.
        s.seek(at, SEEK_FROM_START);
        char field[12];
        s.read(field, 12);
        uint32_t start = s.read_u32le();
        // For records = 3, i = 0 pairs records 0 and 1, and i = 1 pairs records 1 and 2 (the
        // terminator, last).
        for (uint32_t i = 0; i + 1 < records; i++) {
            named_entry& e = entry_at(i);
            named_dir_copy_name(e, field, 12);
            s.read(field, 12);
            const uint32_t end = s.read_u32le();
            const bool last = i + 2 == records;
            // start < end makes offsets rise strictly and keeps every size above 0.
            if (start < data_start || end < data_start || start >= window || start >= end ||
                (last ? end > window : end >= window) || !named_dir_name_ok(e.name, 0))
                return false;
            e.offset = start;
            e.size = end - start;
            start = end;
        }
        // After the loop, field holds the terminator's name.
        for (char c : field)
            if (c != 0) return false;
        *members = records - 1;
        return true;
    };
    return judge_then_fill<named_entry>(pass, entries, count);
}

namespace {

// The length of a field up to its first space; false when a byte below 0x20 stands before it.
bool field_length(const char* field, uint32_t width, uint32_t* length) {
    uint32_t n = 0;
    while (n < width && field[n] != ' ') {
        if ((unsigned char)field[n] < 0x20) return false;
        n++;
    }
    *length = n;
    return true;
}

}  // namespace

bool name83(const char base[8], const char extension[3], named_entry& e) {
    uint32_t base_length = 0, extension_length = 0;
    // A base that begins with a space has length 0; one that begins with a zero byte fails in
    // field_length.
    if (!field_length(base, 8, &base_length) || base_length == 0 ||
        !field_length(extension, 3, &extension_length))
        return false;
    // At most 8 + 1 + 3 bytes plus the terminator, which fits the 16-byte name.
    memcpy(e.name, base, base_length);
    uint32_t n = base_length;
    // An all-space extension adds no dot: "README  " with "   " gives "README".
    if (extension_length) {
        e.name[n++] = '.';
        memcpy(e.name + n, extension, extension_length);
        n += extension_length;
    }
    e.name[n] = 0;
    return true;
}

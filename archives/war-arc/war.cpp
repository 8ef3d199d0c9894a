// WARC archives: the members stored, then a scrambled directory of 24-byte records at the end.
//
//   0        "WARC 1.0"
//   8        u32 S, the directory's start, below the archive's end
//   12       member data
//   S        (archive size - S) / 24 records: char[16] name (byte 0 not 0, byte 15 0), u32 offset from the
//            archive's start, u32 size; every directory byte is XORed with WAR_DIRECTORY_KEY[0] at an even
//            distance from S and with WAR_DIRECTORY_KEY[1] at an odd one
//
// Refusals (ERR_NOT_SUPPORTED): 36 bytes or less; another start; S at or past the end; a directory not a whole
// number of records (at least one); a member of size 0, starting before 12 or at or past S, or running past S;
// an unruly name.
#include <cstring>

#include "le_loads.h"
#include "plain_dir.h"

namespace {

// The games' directory key, shared by every archive.
constexpr uint8_t WAR_DIRECTORY_KEY[2] = {0xFE, 0xE5};

// Records are 24 bytes, so every record starts at an even distance from S and is unscrambled alike.
void unscramble_record(BYTE* record) {
    for (int i = 0; i < 24; i++) record[i] ^= WAR_DIRECTORY_KEY[i & 1];
}

struct war_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries, uint32_t* count) {
        const uint64_t window = s.size();
        if (window <= 36) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        char magic[8];
        s.read(magic, 8);
        const uint32_t directory = s.read_u32le();
        if (memcmp(magic, "WARC 1.0", 8) != 0 || directory >= window) return ERR_NOT_SUPPORTED;
        const uint64_t length = window - directory;
        if (length < 24 || length % 24 != 0) return ERR_NOT_SUPPORTED;
        auto pass = [&](auto entry_at, uint32_t* members) {
            s.seek(directory, SEEK_FROM_START);
            const uint32_t n = (uint32_t)(length / 24);
            for (uint32_t i = 0; i < n; i++) {
                BYTE record[24];
                s.read(record, 24);
                unscramble_record(record);
                const uint32_t offset = load_u32le(record + 16), size = load_u32le(record + 20);
                if (record[0] == 0 || !plain_record_ok((const char*)record, offset, size, 12, directory, entry_at(i)))
                    return false;
            }
            *members = n;
            return true;
        };
        return judge_then_fill<named_entry>(pass, entries, count);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(war_format)

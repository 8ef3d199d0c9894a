// PKD archives (little-endian):
//
//   0    u32 magic 0x4000D7E9      4   u32 1
//   8    u32 N, not 0              12  u32 N again
//   16   u32 data start D = 20 + 268 N, below the archive size
//   20   N records of 268 bytes: name (256 bytes, zero-terminated, not empty, byte 255 zero), u32 offset in the
//        data area, u32 size, u32 not read
//   D    data area
//
// Members are written under their stored names, except that a name ending ".BM_" (any case) is written as its
// file part and ".ZoneBMP", for the ZoneBMP reader; ExtractOneFile is asked for that name.
//
// Refusals (ERR_NOT_SUPPORTED): below 20 bytes; a header rule above broken (268 N + 20 taken whole, never cut
// to 32 bits); a member of size 0 or not inside the data area; a name not terminated at byte 255, empty, with a
// byte below 0x20, more than one dot, a drive or directory or an empty file part. ERR_NO_MEMORY, ERR_OPEN,
// ERR_WRITE, ERR_CANCELLED, ERR_NO_MEMBER as their names say.
#include <cstring>

#include "directory.h"
#include "frames.h"
#include "named_dir.h"

namespace {

constexpr uint32_t RECORD_SIZE = 268;
constexpr uint32_t NAME_FIELD = 256;
constexpr uint32_t HEADER_SIZE = 20;

struct pkd_entry {
    char name[NAME_FIELD + 8];  // room for a 255-byte stored name renamed to ".ZoneBMP"
    uint32_t offset;            // relative to the archive's window
    uint32_t size;
};

bool ascii_equal_nocase(const char* a, const char* b) {
    for (; *a && *b; a++, b++) {
        char ca = *a, cb = *b;
        if (ca >= 'a' && ca <= 'z') ca = (char)(ca - 32);
        if (cb >= 'a' && cb <= 'z') cb = (char)(cb - 32);
        if (ca != cb) return false;
    }
    return *a == *b;
}

struct pkd_format {
    using entry_type = pkd_entry;

    static ERRCODE read_index(bytestream& s, pkd_entry** entries, uint32_t* count) {
        const uint32_t window = s.size();
        if (window < HEADER_SIZE) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        uint32_t f[5];
        for (uint32_t& v : f) v = s.read_u32le();
        const uint32_t n = f[2], data_start = f[4];
        if (f[0] != 0x4000D7E9 || f[1] != 1 || n == 0 || f[3] != n ||
            (uint64_t)n * RECORD_SIZE + HEADER_SIZE != data_start || data_start >= window)
            return ERR_NOT_SUPPORTED;
        const uint32_t area = window - data_start;
        auto pass = [&](auto entry_at, uint32_t* members) {
            s.seek(HEADER_SIZE, SEEK_FROM_START);
            for (uint32_t i = 0; i < n; i++) {
                char name[NAME_FIELD];
                if (s.read(name, NAME_FIELD) != NAME_FIELD) return false;
                const uint32_t offset = s.read_u32le(), size = s.read_u32le();
                s.read_u32le();
                if (offset >= area || size == 0 || size > area || size > area - offset || name[0] == 0 ||
                    name[NAME_FIELD - 1] != 0 || !named_dir_name_ok(name, 0))
                    return false;
                pkd_entry& e = entry_at(i);
                e.offset = offset + data_start;
                e.size = size;
                strcpy(e.name, name);
                char* dot = strchr(e.name, '.');
                if (dot && ascii_equal_nocase(dot, ".BM_")) strcpy(dot, ".ZoneBMP");
            }
            *members = n;
            return true;
        };
        return judge_then_fill<pkd_entry>(pass, entries, count);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(pkd_format)

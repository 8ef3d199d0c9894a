// "YS ver1.00" archives: an offset-and-size table, then members without names.
//
//   0        "YS ver1.00"
//   10       u32 member count N, not 0
//   14       N records: u32 offset, u32 size, relative to the archive's start
//   14 + 8N  member data, in any order; members may overlap
//
// Members are written unchanged under numbered names, with ".TacticsDATs" for the pictures the TacticsDATs
// reader takes (scrambled JPEG, or "BM" data that is not a plain bitmap), ".BMP" for plain bitmaps and no
// extension otherwise.
//
// Failures: ERR_NOT_SUPPORTED for a directory that breaks the rules below, ERR_NO_MEMORY, and the frame's and
// WriteOneFile's codes.
#include <cstring>

#include "frames.h"
#include "tactics.h"

namespace {

constexpr char MAGIC[10] = {'Y', 'S', ' ', 'v', 'e', 'r', '1', '.', '0', '0'};
constexpr uint32_t DIRECTORY_START = 14;
constexpr uint32_t RECORD_SIZE = 8;
constexpr uint32_t MIN_SNIFFED_SIZE = 17;  // members of 16 bytes or less keep no extension
constexpr uint16_t BM = 0x4D42;

struct tactics_entry {
    uint32_t offset;
    uint32_t size;
};

// A record lies after the directory and inside the window, and is not empty.
bool record_is_sound(uint64_t offset, uint64_t size, uint64_t directory_end, uint64_t window) {
    return offset >= directory_end && offset < window && size != 0 && size <= window - directory_end &&
           offset + size <= window;
}

struct tacticsdat_format {
    using entry_type = tactics_entry;
    static constexpr bool numbered = true;

    static ERRCODE read_index(bytestream& s, tactics_entry** entries, uint32_t* count) {
        uint64_t window = s.size();
        if (window <= DIRECTORY_START) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        char magic[sizeof(MAGIC)];
        if (s.read(magic, sizeof(magic)) != sizeof(magic) || memcmp(magic, MAGIC, sizeof(MAGIC)) != 0)
            return ERR_NOT_SUPPORTED;
        uint32_t n = s.read_u32le();
        uint64_t directory_end = DIRECTORY_START + (uint64_t)RECORD_SIZE * n;
        if (n == 0 || directory_end >= window) return ERR_NOT_SUPPORTED;
        for (uint32_t i = 0; i < n; i++) {
            uint32_t offset = s.read_u32le();
            uint32_t size = s.read_u32le();
            if (!record_is_sound(offset, size, directory_end, window)) return ERR_NOT_SUPPORTED;
        }

        auto* list = (tactics_entry*)heap_alloc_array(n, sizeof(tactics_entry));
        if (!list) return ERR_NO_MEMORY;
        s.seek(DIRECTORY_START, SEEK_FROM_START);
        for (uint32_t i = 0; i < n; i++) {
            list[i].offset = s.read_u32le();
            list[i].size = s.read_u32le();
        }
        *entries = list;
        *count = n;
        return ERR_OK;
    }

    // Looks at the member's own bytes, opened plain: a shortcut text stored as a member is data here.
    static const char* content_extension(bytestream& s, const tactics_entry& e) {
        if (e.size < MIN_SNIFFED_SIZE) return "";
        bytestream member(s.callback_info());
        const char* extension = "";
        if (open_member_plain(member, s, e.offset, e.size)) {
            if (is_scrambled_jpeg(member)) {
                extension = ".TacticsDATs";
            } else {
                member.seek(0, SEEK_FROM_START);
                if ((member.read_u32le() & 0xFFFF) == BM) {
                    member.seek(0, SEEK_FROM_START);
                    BITMAPDATA bmd;
                    extension = DIB_FormatCheck(member, bmd, true, nullptr, false) ? ".BMP" : ".TacticsDATs";
                }
            }
        }
        return extension;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(tacticsdat_format)

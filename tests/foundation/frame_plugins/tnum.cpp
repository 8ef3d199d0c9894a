// Test-only archive plug-in "tnum": unnamed members, written as <archive>-NNNNN plus ".BMP" when the member
// starts with "BM"; a name with any other extension is no member's, known before the archive is opened.
//
//   0  "TNUM"
//   4  u32le count 1..10000
//   8  count entries: u32le offset, u32le size within the archive window
//
// Failures: wrong magic, a count out of range, an entry out of the window -> ERR_NOT_SUPPORTED.
#include "frames.h"

namespace {

struct tnum_entry {
    uint32_t offset;
    uint32_t size;
};

struct tnum_format {
    using entry_type = tnum_entry;
    static constexpr bool numbered = true;

    static ERRCODE read_index(bytestream& s, tnum_entry** entries, uint32_t* count) {
        BYTE head[8];
        if (s.read(head, 8) != 8 || memcmp(head, "TNUM", 4) != 0) return ERR_NOT_SUPPORTED;
        uint32_t n = head[4] | head[5] << 8 | head[6] << 16 | (uint32_t)head[7] << 24;
        if (n == 0 || n > 10000) return ERR_NOT_SUPPORTED;
        auto* list = (tnum_entry*)heap_alloc_array(n, sizeof(tnum_entry));
        if (!list) return ERR_NO_MEMORY;
        for (uint32_t i = 0; i < n; i++) {
            list[i].offset = s.read_u32le();
            list[i].size = s.read_u32le();
            if (s.error() || !range_fits(list[i].offset, list[i].size, s.size())) {
                heap_free(list);
                return ERR_NOT_SUPPORTED;
            }
        }
        *entries = list;
        *count = n;
        return ERR_OK;
    }

    static bool extension_possible(const char* extension, const _callbackinfo* cb) {
        return !extension[0] || member_names_equal(extension, ".BMP", cb);
    }

    static const char* content_extension(bytestream& s, const tnum_entry& e) {
        BYTE magic[2];
        if (e.size < 2 || s.seek(e.offset, SEEK_FROM_START) < 0 || s.read(magic, 2) != 2) return "";
        return magic[0] == 'B' && magic[1] == 'M' ? ".BMP" : "";
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(tnum_format)

// PiasDAT archives: PiasDATs picture records back to back, from offset 0 to the end of the archive.
//
//   b      u32 D, the size of the record's codes, even
//   b + 4  width, height   u16 each, 1..0x7FFF
//   b + 8  D bytes of pixel codes that cover the picture (the PiasDATs check); the next record at b + 8 + D
//
// Every record is a member, written whole as <archive>-00001.PiasDATs and so on, which the PiasDATs picture
// plug-in reads. Members are stored: shortcuts are plain windows.
//
// Failures: ERR_NOT_SUPPORTED for an archive of 8 bytes or fewer, a record that fails a test or does not fit,
// and bytes after the last record; ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE, ERR_CANCELLED; ERR_NO_MEMBER for a name
// that is not a member's.
#include "frames.h"
#include "piasdats_codes.h"

namespace {

struct piasdat_entry {
    uint32_t offset;
    uint32_t size;
};

struct piasdat_index {
    piasdat_entry* entries;
    uint32_t count;
};

// The record at b: its length, or 0 when it fails a test. With check_codes the codes are tested too.
uint32_t record_length(bytestream& s, uint32_t b, uint32_t window, bool check_codes) {
    // b < window holds; the header must fit before D is measured against what follows it.
    if (window - b < PIASDATS_HEADER_SIZE) return 0;
    s.seek((int32_t)b, SEEK_FROM_START);
    const uint32_t data_size = s.read_u32le();
    const uint32_t width = s.read_u16le(), height = s.read_u16le();
    if (data_size % 2 != 0 || data_size > window - b - PIASDATS_HEADER_SIZE || width < 1 || width > 0x7FFF ||
        height < 1 || height > 0x7FFF)
        return 0;
    if (check_codes && !check_piasdats_codes(s, width, height, data_size)) return 0;
    return data_size + PIASDATS_HEADER_SIZE;
}

struct piasdat_format {
    using entry_type = piasdat_entry;
    using index_type = piasdat_index;
    static constexpr bool numbered = true;

    static ERRCODE read_index(bytestream& s, piasdat_index& index) {
        const uint32_t window = s.size();
        if (window <= PIASDATS_HEADER_SIZE) return ERR_NOT_SUPPORTED;
        // The chain is judged by its headers first, so that the table is allocated once and the codes, the
        // costly part, are read once.
        uint32_t count = 0;
        for (uint32_t b = 0; b < window; count++) {
            const uint32_t length = record_length(s, b, window, false);
            if (length == 0) return ERR_NOT_SUPPORTED;
            b += length;  // length <= window - b
        }
        auto* entries = (piasdat_entry*)heap_alloc_array(count, sizeof(piasdat_entry));
        if (!entries) return ERR_NO_MEMORY;
        uint32_t made = 0;
        for (uint32_t b = 0; b < window; made++) {
            const uint32_t length = made < count ? record_length(s, b, window, true) : 0;
            if (length == 0) {
                heap_free(entries);
                return ERR_NOT_SUPPORTED;
            }
            entries[made] = {b, length};
            b += length;
        }
        if (made != count) {
            heap_free(entries);
            return ERR_NOT_SUPPORTED;
        }
        index.entries = entries;
        index.count = count;
        return ERR_OK;
    }

    static const char* content_extension(bytestream&, const piasdat_entry&) { return ".PiasDATs"; }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(piasdat_format)

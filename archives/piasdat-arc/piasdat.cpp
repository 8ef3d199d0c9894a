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
#include "directory.h"
#include "frames.h"
#include "piasdats_codes.h"

namespace {

struct piasdat_entry {
    uint32_t offset;
    uint32_t size;  // D + 8
    uint16_t width;
    uint16_t height;
};

// Reads the header of the record at *b into e and moves *b past the record; false when the record breaks a
// rule. b < window holds before each record, so window - b cannot wrap.
bool read_record(bytestream& s, uint64_t window, uint64_t* b, piasdat_entry& e) {
    // The header must fit before D is measured against what follows it (b + 8 + D wraps in 32 bits).
    if (window - *b < PIASDATS_HEADER_SIZE || s.seek(*b, SEEK_FROM_START) != (int64_t)*b) return false;
    const uint32_t data_size = s.read_u32le();
    const uint32_t width = s.read_u16le(), height = s.read_u16le();
    if (data_size % 2 != 0 || data_size > window - *b - PIASDATS_HEADER_SIZE || width < 1 || width > 0x7FFF ||
        height < 1 || height > 0x7FFF)
        return false;
    e.offset = (uint32_t)*b;
    e.size = data_size + PIASDATS_HEADER_SIZE;
    e.width = (uint16_t)width;
    e.height = (uint16_t)height;
    *b += e.size;
    return true;
}

struct piasdat_format {
    using entry_type = piasdat_entry;
    static constexpr bool numbered = true;

    static ERRCODE read_index(bytestream& s, piasdat_entry** entries_out, uint32_t* count_out) {
        const uint64_t window = s.size();
        if (window <= PIASDATS_HEADER_SIZE) return ERR_NOT_SUPPORTED;
        auto pass = [&](auto entry_at, uint32_t* records) {
            uint32_t count = 0;
            for (uint64_t b = 0; b < window; count++)
                if (!read_record(s, window, &b, entry_at(count))) return false;
            *records = count;
            return true;
        };
        ERRCODE r = judge_then_fill<piasdat_entry>(pass, entries_out, count_out);
        // The codes, the costly part, are read once, for a chain that holds together.
        for (uint32_t i = 0; r == ERR_OK && i < *count_out; i++) {
            const piasdat_entry& e = (*entries_out)[i];
            const int64_t codes_at = (int64_t)e.offset + PIASDATS_HEADER_SIZE;
            if (s.seek(codes_at, SEEK_FROM_START) != codes_at ||
                !check_piasdats_codes(s, e.width, e.height, e.size - PIASDATS_HEADER_SIZE)) {
                heap_free(*entries_out);
                *entries_out = nullptr;
                r = ERR_NOT_SUPPORTED;
            }
        }
        return r;
    }

    static const char* content_extension(bytestream&, const piasdat_entry&) { return ".PiasDATs"; }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(piasdat_format)

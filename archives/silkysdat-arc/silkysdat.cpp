// Silky DAT archives: a 504-byte header and a directory of 24-byte slots whose bytes are chained by XOR.
//
//   0          32 bytes of header text: "With mdataX.exe ver " starts at byte 0 or at byte 5
//   32         468 bytes, not interpreted
//   500        u32 directory length D: above 24, a multiple of 24, 504 + D below the archive size
//   504        D bytes of directory, chained: plain byte i = stored byte i XOR stored byte i - 1 (i >= 1);
//              plain byte 0 is not in the data and is FIRST_NAME_BYTE
//   504 + D    member data, L bytes to the end
//
// Slot (24 bytes, plain): name[16] (at most 15 characters and a zero; a first byte of 0 is an empty slot),
// u32 offset inside the data area, u32 size; a used slot: 1 <= size <= L, offset < L, offset + size <= L; its
// name has no byte below 0x20, at most one ".", no drive, no directory and a non-empty file part. Empty slots
// are skipped, unchecked. Members are stored and written with WriteOneFile under their names.
//
// Refusals: ERR_NOT_SUPPORTED for a header or directory that breaks the rules above or has no used slot;
// ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE and ERR_CANCELLED as their names say.
#include <cstring>

#include "frames.h"
#include "le_loads.h"
#include "named_dir.h"

namespace {

constexpr uint32_t HEADER_SIZE = 504;
constexpr uint32_t SLOT_SIZE = 24;
constexpr char HEADER_TEXT[] = "With mdataX.exe ver ";
constexpr uint32_t HEADER_TEXT_LENGTH = 20;
// The first byte of the first slot's name, which the chaining leaves out of the data. The games' value is not
// known: this is a stand-in, so a first name is read right only when it starts with this byte.
constexpr BYTE FIRST_NAME_BYTE = 0x41;

// A slot as stored and as the frames take it (named_entry): the name, then offset and size.
static_assert(sizeof(named_entry) == SLOT_SIZE, "slots are read into entries as they are");

ERRCODE read_index(bytestream& s, named_entry** out_slots, uint32_t* out_count, uint32_t* out_base) {
    const uint64_t window = s.size();
    if (window <= HEADER_SIZE) return ERR_NOT_SUPPORTED;
    char text[32];
    s.seek(0, SEEK_FROM_START);
    if (s.read(text, sizeof(text)) != sizeof(text) ||
        (memcmp(text, HEADER_TEXT, HEADER_TEXT_LENGTH) != 0 && memcmp(text + 5, HEADER_TEXT, HEADER_TEXT_LENGTH) != 0))
        return ERR_NOT_SUPPORTED;
    s.seek(500, SEEK_FROM_START);
    const uint32_t d = s.read_u32le();
    if (d <= SLOT_SIZE || d % SLOT_SIZE != 0 || (uint64_t)HEADER_SIZE + d >= window) return ERR_NOT_SUPPORTED;
    const uint64_t data_size = window - HEADER_SIZE - d;

    BYTE* directory = heap_alloc(d);
    if (!directory) return ERR_NO_MEMORY;
    bool ok = s.read(directory, d) == d;
    for (uint32_t i = d - 1; i > 0; i--) directory[i] ^= directory[i - 1];
    directory[0] = FIRST_NAME_BYTE;

    auto* slots = (named_entry*)directory;
    const uint32_t count = d / SLOT_SIZE;
    uint32_t used = 0;
    for (uint32_t i = 0; i < count && ok; i++) {
        const BYTE* slot = directory + (uint64_t)i * SLOT_SIZE;
        if (slot[0] == 0) continue;
        const uint64_t offset = load_u32le(slot + 16), size = load_u32le(slot + 20);
        ok = size != 0 && offset < data_size && range_fits(offset, size, data_size) &&
             memchr(slot, 0, sizeof(slots[i].name)) != nullptr && named_dir_name_ok(slots[i].name, 0);
        used++;
    }
    if (!ok || used == 0) {
        heap_free(directory);
        return ERR_NOT_SUPPORTED;
    }
    *out_slots = slots;
    *out_count = count;
    *out_base = HEADER_SIZE + d;
    return ERR_OK;
}

struct silkysdat_format {
    using entry_type = named_entry;

    // The frames write from the window's start: the slots' offsets are made absolute here.
    static ERRCODE read_index(bytestream& s, named_entry** slots, uint32_t* count) {
        uint32_t base = 0;
        const ERRCODE r = ::read_index(s, slots, count, &base);
        if (r == ERR_OK)
            for (uint32_t i = 0; i < *count; i++) (*slots)[i].offset += base;
        return r;
    }
    static bool in_use(const named_entry& slot) { return slot.name[0] != 0; }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(silkysdat_format)

// C24 and C25 sprite tables: the check and the decoder both plug-ins run, told apart by their kind.
#pragma once

#include <cstdint>

#include "bytestream.h"
#include "checked.h"

enum class c2x_kind { c24, c25 };

// What the check learns; the frame zeroes it and its destructor frees the slot table.
struct c2x_header {
    uint32_t slot_count = 0;      // N
    uint32_t count = 0;           // pictures: the slots in use
    uint32_t* offsets = nullptr;  // N slot offsets, 0 for an empty slot
    uint64_t height_total = 0;    // sum of the pictures' heights: the progress total

    c2x_header() = default;
    c2x_header(const c2x_header&) = delete;
    c2x_header& operator=(const c2x_header&) = delete;
    ~c2x_header() { heap_free(offsets); }
};

bool c2x_check_multi(bytestream& s, c2x_header& h, c2x_kind kind);
ERRCODE c2x_decode_multi(bytestream& s, c2x_header& h, c2x_kind kind, _callbackinfo* cb, _pixelinfo** infos,
                         BYTE** bits);

// The format struct of either plug-in, for VMX_MULTI_EXPORTS.
template <c2x_kind kind>
struct c2x_format {
    using header_type = c2x_header;

    static bool check_multi(bytestream& s, c2x_header& h) { return c2x_check_multi(s, h, kind); }
    static ERRCODE decode_multi(bytestream& s, c2x_header& h, _callbackinfo* cb, _pixelinfo** infos, BYTE** bits) {
        return c2x_decode_multi(s, h, kind, cb, infos, bits);
    }
};

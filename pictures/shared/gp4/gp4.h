// GP4 pictures: the header search (three placements), the dry run that validates the pixel bit stream, and the
// decoder. gp4-pic reads them; other pictures and archives embed or name GP4 data and reuse all three.
//
// Header at H (big-endian):
//   H+0    u16 x, 0..639           H+2  u16 y, 0..399
//   H+4    u16 width - 1           width 4..640, x + width <= 640
//   H+6    u16 height - 1          height 1..400, y + height <= 400
//   H+8    16 u16 palette          bits 12-15 green, 7-10 red, 2-5 blue (4-bit levels)
//   H+40   pixel bit stream        to the end; 41..128000 bytes from H to the end in all
// H is 0; or 16 behind a "MIG98-Ver" or "Kivolaru" block; or the u16 little-endian at byte 0.
//
// The picture is coded in columns of 4 pixels, left to right, each top to bottom: literal rows of four
// move-to-front nibbles (17 tables, kept across columns; the context restarts at 16 in every column) and
// copies of rows from the same column above or from columns to the left.
#pragma once

#include <cstdint>

#include "bitstreams.h"
#include "frames.h"

// The GP4 entries are the picture frame over a bitstream in this form: IsSupported answers ERR_NOT_SUPPORTED
// when the input cannot be opened, and the check fills the whole picture header (no fill hook). Pictures that
// take gp4-pic's entries with hooks of their own declare the same options.
constexpr unsigned GP4_ENTRY_OPTIONS = FRAME_OPEN_FAILURE_NOT_SUPPORTED | FRAME_CHECK_FILLS_INFO;

// Where find_gp4_header looks for the header.
enum class gp4_search {
    any_placement,  // at the start, behind a signature block, or at the offset stored at byte 0
    at_start_only,
};

struct gp4_header {
    uint32_t x, y, width, height;  // width and height as the picture has them (stored value + 1)
};

// Tries the placements in order. With info null, the stream is left at H+40; with info, x, y, size and palette
// and every fixed field of the 4-bit picture header are filled and the stream is left at H+40 as well. On
// failure the position is undefined.
bool find_gp4_header(bitstream& s, _pixelinfo* info, gp4_search where);

// The single placements: each checks the header and validates the pixel bit stream.
bool check_gp4_header_at(bitstream& s, gp4_header* out, uint32_t header_at);
bool check_gp4_signature_form(bitstream& s, gp4_header* out);
bool check_gp4_offset_form(bitstream& s, gp4_header* out, uint32_t* header_at);

// Dry run of the pixel bit stream from the stream's position: every column's commands must cover exactly
// height rows, no literal nibble code may run past its 16-entry table, and the data must not run out.
bool validate_gp4_columns(bitstream& s, uint32_t width, uint32_t height);

// Decodes the bit stream at the stream's position into a new 4-bit bottom-up block of the size that info
// gives. ERR_NO_MEMORY, ERR_CANCELLED (the block is freed), else ERR_OK.
ERRCODE decode_gp4_picture(bitstream& s, const _pixelinfo* info, _callbackinfo* cb, BYTE** bits);

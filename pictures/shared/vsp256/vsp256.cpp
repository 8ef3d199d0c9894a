/*
 * Checks and decodes the 256-colour row code. measure gives the bytes a code produces and the
 * operand bytes it takes. vsp256_rows_valid walks every row with it, testing what the stream has
 * left before each read, and fails any row whose codes do not add up to exactly its width.
 * decode_vsp256 reads the same codes without testing what is left, writes each row into the
 * bottom-up block and clips runs at the row's end.
 */
#include "vsp256.h"

#include "pixelinfo.h"

namespace {

// Bytes a code produces and the operand bytes it takes after the code byte.
struct vsp256_code {
    uint32_t length;
    uint32_t operands;
};

// Only the length depends on n; the operand count depends on the code alone, so a call with n = 0
// is enough to get it. For example, 0xFC with n = 2 makes 2 x 5 = 10 bytes.
vsp256_code measure(BYTE code, BYTE n) {
    switch (code) {
    case 0xF8: case 0xF9: case 0xFA: case 0xFB: return {1, 1};
    case 0xFC: return {2 * (n + 3u), 3};
    case 0xFD: return {n + 4u, 2};
    case 0xFE: case 0xFF: return {n + 3u, 1};
    default: return {1, 0};
    }
}

}  // namespace

bool vsp256_rows_valid(bytestream& s, uint32_t width, uint32_t height) {
    for (uint32_t y = 0; y < height; y++) {
        uint32_t x = 0;
        while (x < width) {
            if (s.remaining() < 1) return false;
            const BYTE code = s.read_byte();
            const uint32_t operands = measure(code, 0).operands;
            if (s.remaining() < operands) return false;
            const BYTE n = operands > 0 ? s.read_byte() : 0;
            // Operand bytes after the count are skipped unread: b1 and b2 of 0xFC, and b of 0xFD.
            if (operands > 1) s.seek(operands - 1, SEEK_FROM_CURRENT);
            x += measure(code, n).length;  // at most width - 1 + 516
        }
        // A code that overshoots fails the row: with width 10 and x at 8, 0xFD with n = 0 makes 4
        // bytes and leaves x at 12.
        if (x != width) return false;
    }
    return true;
}

ERRCODE decode_vsp256(bytestream& s, uint32_t width, uint32_t height, BYTE* bits, uint32_t stride,
                      progress_reporter& reporter) {
    for (uint32_t y = 0; y < height; y++) {
        if (reporter.update((int)y, false)) return ERR_CANCELLED;
        BYTE* row = bottom_up_row(bits, stride, height, y);
        // Rows above sit at higher addresses in the bottom-up block; above the first row there are none.
        const BYTE* up1 = y >= 1 ? row + stride : nullptr;
        const BYTE* up2 = y >= 2 ? row + 2 * (uint64_t)stride : nullptr;
        uint32_t x = 0;
        while (x < width) {
            const BYTE code = s.read_byte();
            switch (code) {
            case 0xF8: case 0xF9: case 0xFA: case 0xFB:
                row[x++] = s.read_byte();
                break;
            case 0xFC: {
                const uint32_t n = s.read_byte() + 3u;
                const BYTE pair[2] = {s.read_byte(), s.read_byte()};
                // The run is clipped at the row's end, but all its operands are already read, so
                // the stream stays at the next code.
                for (uint32_t i = 0; i < 2 * n && x < width; i++) row[x++] = pair[i % 2];
                break;
            }
            case 0xFD: {
                const uint32_t n = s.read_byte() + 4u;
                const BYTE b = s.read_byte();
                for (uint32_t i = 0; i < n && x < width; i++) row[x++] = b;
                break;
            }
            case 0xFE:
            case 0xFF: {
                const uint32_t n = s.read_byte() + 3u;
                const BYTE* from = code == 0xFE ? up2 : up1;
                // The copy reads the same column x of an earlier row; in rows 0 and 1 a missing
                // source row writes 0.
                for (uint32_t i = 0; i < n && x < width; i++, x++) row[x] = from ? from[x] : 0;
                break;
            }
            default:
                row[x++] = code;
            }
        }
    }
    return ERR_OK;
}

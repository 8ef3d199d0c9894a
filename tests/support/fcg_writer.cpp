// Encoding 8 x 8 blocks in each FCG block type.
#include "fcg_writer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Values in order of how often they occur, the most frequent first (ties: the smaller value first).
std::vector<uint8_t> by_frequency(const uint8_t* v, size_t n) {
    // The map yields values in ascending order, and stable_sort on descending count keeps that
    // order among ties: {5, 5, 2, 9} becomes 5, 2, 9.
    std::map<uint8_t, int> count;
    for (size_t i = 0; i < n; i++) count[v[i]]++;
    std::vector<uint8_t> out;
    for (auto& c : count) out.push_back(c.first);
    std::stable_sort(out.begin(), out.end(), [&](uint8_t a, uint8_t b) { return count[a] > count[b]; });
    return out;
}

// Small palettes: colours[0] unused for the types whose code 0 is a literal.
bool palette_block(uint32_t base, const uint8_t v[64], bytes& out) {
    // freq always holds at least one value, since there are 64 inputs.
    std::vector<uint8_t> freq = by_frequency(v, 64);
    bytes lits;
    switch (base) {
    // Type 2 stores the commonest value, then one mask per row (MSB is column 0) marking pixels
    // equal to it; all other pixels follow the masks as literals in row order.
    case 2: {
        out.push_back(freq[0]);
        for (int r = 0; r < 8; r++) {
            uint8_t m = 0;
            for (int c = 0; c < 8; c++) {
                if (v[8 * r + c] == freq[0])
                    m |= (uint8_t)(0x80 >> c);
                else
                    lits.push_back(v[8 * r + c]);
            }
            out.push_back(m);
        }
        break;
    }
    case 3: {
        // With a single colour, b equals a and every mask stays zero.
        if (freq.size() > 2) return false;
        uint8_t a = freq[0], b = freq.size() > 1 ? freq[1] : freq[0];
        out.push_back(a);
        out.push_back(b);
        for (int r = 0; r < 8; r++) {
            uint8_t m = 0;
            for (int c = 0; c < 8; c++)
                if (v[8 * r + c] == b && b != a) m |= (uint8_t)(0x80 >> c);
            out.push_back(m);
        }
        break;
    }
    case 4:
    case 5: {
        // Type 4 keeps three colours, with code 0 meaning a literal and codes 1..3 picking a
        // colour. Type 5 maps codes 0..3 to four colours with no literals, so it rejects blocks
        // with more than four colours. Padding repeats colours[0], and because find returns the
        // first match the padding is never chosen.
        size_t n = base == 4 ? 3 : 4;
        if (base == 5 && freq.size() > 4) return false;
        std::vector<uint8_t> colours(freq.begin(), freq.begin() + (long)std::min(n, freq.size()));
        while (colours.size() < n) colours.push_back(colours[0]);
        out.insert(out.end(), colours.begin(), colours.end());
        bytes codes(16, 0);
        for (int i = 0; i < 64; i++) {
            auto it = std::find(colours.begin(), colours.end(), v[i]);
            uint32_t code = it == colours.end() ? 0 : (uint32_t)(it - colours.begin()) + (base == 4 ? 1 : 0);
            if (base == 4 && code == 0) lits.push_back(v[i]);
            // 2-bit codes, four per byte with the first pixel in the top bits, fill 16 bytes.
            codes[i / 4] |= (uint8_t)(code << (6 - 2 * (i % 4)));
        }
        out.insert(out.end(), codes.begin(), codes.end());
        break;
    }
    default: {  // 6, 7
        const uint32_t bits = base == 6 ? 3 : 4;
        // A count byte goes in front of the colours; code 0 is a literal and codes 1..count pick
        // colours.
        const size_t most = base == 6 ? 7 : 15;  // codes reach colour 7 or 15
        std::vector<uint8_t> colours(freq.begin(), freq.begin() + (long)std::min(most, freq.size()));
        out.push_back((uint8_t)colours.size());
        out.insert(out.end(), colours.begin(), colours.end());
        bytes codes(bits * 8, 0);
        for (uint32_t i = 0; i < 64; i++) {
            auto it = std::find(colours.begin(), colours.end(), v[i]);
            uint32_t code = it == colours.end() ? 0 : (uint32_t)(it - colours.begin()) + 1;
            if (code == 0) lits.push_back(v[i]);
            for (uint32_t b = 0; b < bits; b++)
                if (code >> (bits - 1 - b) & 1) codes[(bits * i + b) / 8] |= (uint8_t)(0x80 >> ((bits * i + b) % 8));
        }
        out.insert(out.end(), codes.begin(), codes.end());
        break;
    }
    }
    // All literals follow the codes, in pixel order.
    out.insert(out.end(), lits.begin(), lits.end());
    return true;
}

// The nibble of a delta from pred to value: 1..15 for -7..7, else 0 and a literal.
uint8_t delta_nibble(uint8_t pred, uint8_t value, bytes& lits) {
    // The difference wraps mod 256 and is read as signed: pred 10 and value 7 give -3, so nibble
    // 5; pred 250 and value 3 give 9, which becomes a literal.
    int d = (int8_t)(uint8_t)(value - pred);
    if (d >= -7 && d <= 7) return (uint8_t)(d + 8);
    lits.push_back(value);
    return 0;
}

void put_nibbles(bytes& out, const uint8_t* n, size_t count) {
    // count must be even; the first nibble of each pair goes in the high half.
    for (size_t i = 0; i < count; i += 2) out.push_back((uint8_t)(n[i] << 4 | n[i + 1]));
}

// Types 14, 18 and 20 on values already in production order.
bool delta_block(uint32_t base, const uint8_t v[64], bytes& out) {
    bytes lits;
    uint8_t nib[64];
    // Nibble 0 is a zero delta; the first value follows the nibbles as a raw byte.
    nib[0] = 8;
    if (base == 14) {
        // In type 14 the first row is predicted from the left and every later row from the value
        // directly above.
        for (int i = 1; i < 64; i++) nib[i] = delta_nibble(i < 8 ? v[i - 1] : v[i - 8], v[i], lits);
        put_nibbles(out, nib, 64);
        out.push_back(v[0]);
        out.insert(out.end(), lits.begin(), lits.end());
        return true;
    }
    // Types 18 and 20 code one edge row with horizontal deltas (row 0, or row 7 for type 20), then
    // each step between vertically adjacent values as 2 bits, 0..3. Type 18 rises downward from
    // row 0 and type 20 rises upward from row 7. Any other step wraps above 3 and rejects the
    // block; the 56 steps fill 14 bytes.
    const bool upside_down = base == 20;
    const int row0 = upside_down ? 56 : 0;
    uint8_t steps[56];
    for (int i = 0; i < 56; i++) {
        int step = upside_down ? (uint8_t)(v[i] - v[i + 8]) : (uint8_t)(v[i + 8] - v[i]);
        if (step > 3) return false;
        steps[i] = (uint8_t)step;
    }
    for (int i = 1; i < 8; i++) nib[i] = delta_nibble(v[row0 + i - 1], v[row0 + i], lits);
    put_nibbles(out, nib, 8);
    for (int i = 0; i < 56; i += 4)
        out.push_back((uint8_t)(steps[i] << 6 | steps[i + 1] << 4 | steps[i + 2] << 2 | steps[i + 3]));
    out.push_back(v[row0]);
    out.insert(out.end(), lits.begin(), lits.end());
    return true;
}

}  // namespace

bool fcg_block(uint32_t type, const uint8_t v_in[64], bytes& out) {
    if (type > 25) return false;
    // Doubled types are 8..13 and the odd types from 15 on; their values must be even, are stored
    // halved and are followed by 8 filler bytes. Transposed types are 16, 17 and 22..25.
    const bool doubled = (type >= 8 && type <= 13) || (type >= 14 && type % 2 == 1);
    const bool transposed = type == 16 || type == 17 || type >= 22;
    // 8..13 map onto the palette types 2..7; 15..17 share type 14, while 19, 22 and 23 share 18
    // and 21, 24 and 25 share 20.
    uint32_t base = type >= 8 && type <= 13 ? type - 6 : type;
    if (base == 15 || base == 16 || base == 17) base = 14;
    if (base == 19 || base == 22 || base == 23) base = 18;
    if (base == 21 || base == 24 || base == 25) base = 20;

    uint8_t v[64];
    for (int i = 0; i < 64; i++) {
        // Transposed blocks were made down the columns: value i of production is at row i % 8, column i / 8.
        uint8_t x = transposed ? v_in[(i % 8) * 8 + i / 8] : v_in[i];
        if (doubled) {
            if (x & 1) return false;
            x = (uint8_t)(x >> 1);
        }
        v[i] = x;
    }
    // Every block starts with its type byte.
    bytes block{(uint8_t)type};
    bool ok;
    if (base == 0) {
        block.insert(block.end(), v, v + 64);
        ok = true;
    } else if (base == 1) {
        ok = std::all_of(v, v + 64, [&](uint8_t x) { return x == v[0]; });
        block.push_back(v[0]);
    } else if (base <= 7) {
        ok = palette_block(base, v, block);
    } else {
        ok = delta_block(base, v, block);
    }
    if (!ok) return false;
    if (doubled) block.insert(block.end(), 8, 0xEE);
    out.insert(out.end(), block.begin(), block.end());
    return true;
}

// A 40-byte header laid out like a BITMAPINFOHEADER (size, width, height, 1 plane, 24 bits, six
// zero words) followed by the blue, green and red planes in turn.
bytes make_fcg_from_blocks(uint32_t width, uint32_t height, const bytes planes[3]) {
    bytes f;
    put_u32le(f, 40);
    put_u32le(f, width);
    put_u32le(f, height);
    put_u16le(f, 1);
    put_u16le(f, 24);
    for (int i = 0; i < 6; i++) put_u32le(f, 0);
    for (int k = 0; k < 3; k++) f.insert(f.end(), planes[k].begin(), planes[k].end());
    return f;
}

bytes make_fcg(uint32_t width, uint32_t height, const bytes& bgr) {
    bytes planes[3];
    for (uint32_t k = 0; k < 3; k++) {
        // Only whole 8 x 8 blocks are coded; rows or columns beyond a multiple of 8 are dropped.
        for (uint32_t by = 0; by < height / 8; by++) {
            for (uint32_t bx = 0; bx < width / 8; bx++) {
                uint8_t v[64];
                // Plane k takes byte k of each blue, green, red triple.
                for (uint32_t i = 0; i < 64; i++) v[i] = bgr[3 * ((by * 8 + i / 8) * width + bx * 8 + i % 8) + k];
                bytes best;
                // Type 0 always succeeds, so best is never empty; the shortest block wins, and on
                // equal length the lower type is kept.
                for (uint32_t type = 0; type <= 25; type++) {
                    bytes b;
                    if (fcg_block(type, v, b) && (best.empty() || b.size() < best.size())) best = b;
                }
                planes[k].insert(planes[k].end(), best.begin(), best.end());
            }
        }
    }
    return make_fcg_from_blocks(width, height, planes);
}

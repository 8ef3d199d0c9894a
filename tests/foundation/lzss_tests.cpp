// The generic LZSS decoder, its dry run and its head-only variant: layouts, ring start and fill, slacks and the
// failures each routine reports.
#include <gtest/gtest.h>

#include <string>

#include "codec_test_util.h"
#include "lzss.h"
#include "lzss_writer.h"

namespace {

lzss_params params(int mode, int start, uint8_t fill = 0, bool invert = false) {
    lzss_params p{};
    p.mode = mode;
    p.start = start;
    p.fill = fill;
    p.invert_flags = invert;
    return p;
}

struct decode_result {
    int code;
    bytes out;
    int64_t consumed;
};

// Decodes packed into a buffer of unpacked_size bytes pre-set to 0xCC, so untouched bytes show.
decode_result decode(bytes packed, const lzss_params& p, uint32_t unpacked_size, uint32_t packed_size = UINT32_MAX) {
    if (packed_size == UINT32_MAX) packed_size = static_cast<uint32_t>(packed.size());
    bytestream s(nullptr);
    open_bytes(s, packed);
    bytes out(unpacked_size, 0xCC);
    int code = lzss_decode(&s, &p, out.data(), packed_size, unpacked_size);
    return {code, out, s.tell()};
}

bytes text(const std::string& t) { return bytes(t.begin(), t.end()); }

TEST(lzss, mode0_eight_literals) {
    bytes packed = {0xFF, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    decode_result r = decode(packed, params(0, 0xFEE), 8);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, text("ABCDEFGH"));
    EXPECT_EQ(r.consumed, 9);
}

TEST(lzss, mode0_reference_makes_a_run) {
    // A literal at 0xFEE, then EE F2: from 0xFEE, 5 bytes, overlapping its own output.
    bytes packed = {0x01, 'A', 0xEE, 0xF2};
    decode_result r = decode(packed, params(0, 0xFEE), 6);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, text("AAAAAA"));
}

TEST(lzss, inverted_flags) {
    bytes packed = {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    EXPECT_EQ(decode(packed, params(0, 0xFEE, 0, true), 8).out, text("abcdefgh"));
    // Stored 01, used FE: bit 0 is a reference, the rest literals.
    bytes packed2 = {0x01, 0xEE, 0xF0, 'x'};
    decode_result r = decode(packed2, params(0, 0xFEE, '-', true), 4);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, text("---x"));
}

TEST(lzss, references_before_any_output_read_the_fill) {
    bytes packed = {0x00, 0x00, 0x00};  // mode 0: ring position 0, 3 bytes
    decode_result r = decode(packed, params(0, 0xFEE, 0x20), 3);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, text("   "));
}

TEST(lzss, references_before_any_output_read_the_start_pattern) {
    bytes ring(LZSS_RING_SIZE);
    for (size_t i = 0; i < ring.size(); i++) ring[i] = (uint8_t)(i * 5 + i / 256);
    lzss_params p = params(0, 0xFEE, 0x20);
    p.ring = ring.data();
    // Ring position 0x7FC, 3 bytes; then 0xFFE, 4 bytes, which wraps to 0 and 1.
    decode_result r = decode({0x00, 0xFC, 0x70, 0xFE, 0xF1}, p, 7);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, (bytes{ring[0x7FC], ring[0x7FD], ring[0x7FE], ring[0xFFE], ring[0xFFF], ring[0], ring[1]}));
    // Output goes into the ring over the pattern: a literal at 0xFEE read back.
    EXPECT_EQ(decode({0x01, 'q', 0xEE, 0xF0}, p, 4).out, text("qqqq"));
    // The dry run takes every position of the pattern as written.
    lzss_params zero_fill = params(0, 0xFEE);
    zero_fill.ring = ring.data();
    bytestream s(nullptr);
    bytes packed = {0x00, 0x00, 0x00};
    open_bytes(s, packed);
    uint32_t n = 0;
    EXPECT_EQ(lzss_scan(&s, &zero_fill, 3, &n), 0);
    EXPECT_EQ(n, 3u);
}

TEST(lzss, mode1_distance_back) {
    // Start 0: "AB" at 0 and 1; word 0x0021: distance 2, length 1 + 3.
    bytes packed = {0x03, 'A', 'B', 0x21, 0x00};
    decode_result r = decode(packed, params(1, 0), 6);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, text("ABABAB"));
    // Distance 1 over a wrap of the ring: start 0xFFF, "Z" at 0xFFF, then from 0xFFF (src wraps to 0).
    bytes packed2 = {0x01, 'Z', 0x12, 0x00};
    decode_result r2 = decode(packed2, params(1, 0xFFF), 6);
    EXPECT_EQ(r2.code, 0);
    EXPECT_EQ(r2.out, text("ZZZZZZ"));
}

TEST(lzss, mode2_high_nibble_in_the_low_half) {
    // Literal X at 0xFEE; reference EE 1F: position 0xFEE, length 1 + 3.
    bytes packed = {0x01, 'X', 0xEE, 0x1F};
    decode_result r = decode(packed, params(2, 0xFEE), 5);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, text("XXXXX"));
    // The same bytes in mode 0 mean position 0x1EE, length 0xF + 3: the layouts really differ.
    decode_result r0 = decode(packed, params(0, 0xFEE, '.'), 19);
    EXPECT_EQ(r0.code, 0);
    EXPECT_EQ(r0.out, text("X..................") );
}

TEST(lzss, slacks) {
    // Seven literals where eight bytes are expected.
    bytes packed = {0x7F, '1', '2', '3', '4', '5', '6', '7'};
    lzss_params p = params(0, 0xFEE);
    EXPECT_EQ(decode(packed, p, 8).code, 2);
    p.output_slack = 1;
    EXPECT_EQ(decode(packed, p, 8).code, 0);
    EXPECT_EQ(decode(packed, p, 9).code, 2);

    // Output full with packed bytes left over.
    bytes longer = {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    lzss_params q = params(0, 0xFEE);
    decode_result r = decode(longer, q, 6);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.consumed, 7);
    q.input_slack = 1;
    EXPECT_EQ(decode(longer, q, 6).code, 2);
    q.input_slack = 2;
    r = decode(longer, q, 6);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, text("abcdef"));
}

TEST(lzss, decode_failures) {
    struct row {
        const char* name;
        bytes packed;
        int mode;
        uint32_t unpacked;
    };
    const row rows[] = {
        {"reference past the output end", {0x01, 'A', 0xEE, 0xF2}, 0, 4},
        {"short reference", {0x01, 'A', 0xEE}, 0, 6},
        {"reference with one byte", {0x00, 0x05}, 0, 3},
        {"unsupported mode", {0x01, 'A', 0xEE, 0xF2}, 3, 6},
        {"negative mode", {0x00, 0x00, 0x00}, -1, 3},
    };
    for (const row& c : rows) {
        decode_result r = decode(c.packed, params(c.mode, 0xFEE), c.unpacked);
        EXPECT_EQ(r.code, 2) << c.name;
    }
    // The copy that does not fit moves nothing.
    decode_result r = decode({0x01, 'A', 0xEE, 0xF2}, params(0, 0xFEE), 4);
    EXPECT_EQ(r.out, (bytes{'A', 0xCC, 0xCC, 0xCC}));
    // An unsupported mode matters only at a reference.
    EXPECT_EQ(decode({0xFF, 'a', 'b'}, params(7, 0), 2).code, 0);
}

TEST(lzss, counts_packed_bytes_not_the_stream) {
    // The stream holds more than packed_size: decoding stops on the count.
    bytes packed = {0xFF, 'A', 'B', 'C', 'D'};
    decode_result r = decode(packed, params(0, 0), 3, 4);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.consumed, 4);
    // packed_size beyond the stream: bytes past the end read as zero (a zero flag byte: references to 0).
    bytes tiny = {0xFF, 'Q'};
    lzss_params p = params(0, 0);
    p.input_slack = 100;
    decode_result t = decode(tiny, p, 2, 10);
    EXPECT_EQ(t.code, 0);
    EXPECT_EQ(t.out, (bytes{'Q', 0}));
    // The last flag byte's unused bits are ignored.
    EXPECT_EQ(decode({0x00}, params(0, 0), 0).code, 2);  // nothing to write, one byte unread
    EXPECT_EQ(decode({0x00}, params(0, 0), 1, 1).code, 2);  // the flag byte alone cannot give a byte
    lzss_params slack = params(0, 0);
    slack.output_slack = 1;
    EXPECT_EQ(decode({0x00}, slack, 1).code, 0);
}

TEST(lzss, round_trips_through_the_test_packer) {
    bytes data;
    for (int i = 0; i < 20000; i++) {
        int k = i % 700;
        data.push_back(static_cast<uint8_t>(k < 300 ? (k * 7) % 13 : k < 500 ? 'a' + (i / 3) % 5 : (i * 2654435761u) >> 24));
    }
    for (int mode = 0; mode <= 2; mode++) {
        for (int start : {0, 0xFEE}) {
            for (bool invert : {false, true}) {
                lzss_writer_params w;
                w.mode = mode;
                w.start = start;
                w.fill = 0x20;
                w.invert_flags = invert;
                bytes packed = lzss_pack(data, w);
                ASSERT_LT(packed.size(), data.size());
                decode_result r = decode(packed, params(mode, start, 0x20, invert), static_cast<uint32_t>(data.size()));
                EXPECT_EQ(r.code, 0) << mode << " " << start << " " << invert;
                EXPECT_EQ(r.out, data) << mode << " " << start << " " << invert;

                // The dry run learns the same length.
                const lzss_params p = params(mode, start, 0x20, invert);
                bytestream s(nullptr);
                open_bytes(s, packed);
                uint32_t size = 0;
                EXPECT_EQ(lzss_scan(&s, &p, static_cast<uint32_t>(packed.size()), &size), 0);
                EXPECT_EQ(size, data.size());
            }
        }
    }
}

// ---- lzss_scan ----

struct scan_result {
    int code;
    uint32_t size;
};

scan_result scan(bytes packed, const lzss_params& p) {
    bytestream s(nullptr);
    open_bytes(s, packed);
    uint32_t size = 12345;
    int code = lzss_scan(&s, &p, static_cast<uint32_t>(packed.size()), &size);
    return {code, size};
}

// A first reference to ring position pos (mode 0, length 3).
bytes first_reference_to(uint32_t pos) { return {0x00, static_cast<uint8_t>(pos & 0xFF), static_cast<uint8_t>((pos >> 4) & 0xF0)}; }

TEST(lzss_scan, accepts_unwritten_positions_only_just_below_the_start) {
    const lzss_params p = params(0, 0xFEE);
    struct row {
        uint32_t pos;
        int code;
    };
    const row rows[] = {{0x000, 2}, {0x100, 2}, {0xFD9, 2}, {0xFDA, 2}, {0xFDB, 0}, {0xFDC, 0}, {0xFED, 0}, {0xFEE, 0}, {0xFFD, 0}, {0xFFE, 2}, {0xFFF, 2}};  // the last two wrap to 0
    for (const row& c : rows) {
        scan_result r = scan(first_reference_to(c.pos), p);
        EXPECT_EQ(r.code, c.code) << std::hex << c.pos;
        if (c.code == 0) {
            EXPECT_EQ(r.size, 3u);
        }
    }
    // Each copied byte is judged: 18 bytes from 0xFDB stay in the tolerated area, 18 bytes from 0xFFF wrap
    // into never-written low positions.
    EXPECT_EQ(scan({0x00, 0xDB, 0xFF}, p).code, 0);
    EXPECT_EQ(scan({0x00, 0xFF, 0xFF}, p).code, 2);
}

TEST(lzss_scan, non_zero_fill_never_rejects) {
    EXPECT_EQ(scan(first_reference_to(0), params(0, 0xFEE, 0x20)).code, 0);
    EXPECT_EQ(scan(first_reference_to(0x800), params(0, 0, 1)).code, 0);
}

TEST(lzss_scan, written_positions_are_accepted) {
    // Start 0: literals at 0..2, then a reference back to 0 (mode 1, distance 3).
    bytes packed = {0x07, 'a', 'b', 'c', 0x33, 0x00};
    scan_result r = scan(packed, params(1, 0));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.size, 3u + 6u);
    // A reference to a position nothing wrote, far from the start.
    bytes over = {0x03, 'a', 0x05, 0x00};
    EXPECT_EQ(scan(over, params(0, 0)).code, 2);
}

TEST(lzss_scan, counts_and_failures) {
    const lzss_params p = params(0, 0xFEE);
    // Literals and a run: 1 + 5.
    EXPECT_EQ(scan({0x01, 'A', 0xEE, 0xF2}, p).size, 6u);
    // The count so far stays when the scan fails.
    scan_result r = scan({0x03, 'A', 'B', 0x00, 0x00}, p);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.size, 2u);
    EXPECT_EQ(scan({0x01, 'A', 0xEE}, p).code, 2);          // short reference
    EXPECT_EQ(scan({0x01, 'A', 0xEE, 0xF2}, params(5, 0xFEE)).code, 2);  // unsupported mode
    r = scan({}, p);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.size, 0u);
}

// ---- lzss_decode_head ----

TEST(lzss_head, stops_in_the_middle_of_a_copy) {
    bytes packed = {0x01, 'A', 0xEE, 0xF2};
    const lzss_params p = params(0, 0xFEE);
    for (uint32_t wanted = 1; wanted <= 6; wanted++) {
        bytestream s(nullptr);
        open_bytes(s, packed);
        bytes out(8, 0xCC);
        EXPECT_EQ(lzss_decode_head(&s, &p, out.data(), 4, wanted), LZSS_OK);
        bytes expected(8, 0xCC);
        for (uint32_t i = 0; i < wanted; i++) expected[i] = 'A';
        EXPECT_EQ(out, expected) << wanted;
    }
}

TEST(lzss_head, ends_with_the_packed_data) {
    bytes packed = {0xFF, 'a', 'b', 'c'};
    const lzss_params p = params(0, 0);
    bytestream s(nullptr);
    open_bytes(s, packed);
    bytes out(8, 0xCC);
    EXPECT_EQ(lzss_decode_head(&s, &p, out.data(), 4, 8), LZSS_OK);
    EXPECT_EQ(out, (bytes{'a', 'b', 'c', 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}));
}

TEST(lzss_head, failures) {
    const lzss_params p = params(0, 0xFEE);
    const lzss_params bad = params(9, 0xFEE);
    bytes out(8, 0xCC);
    struct row {
        const char* name;
        bytes packed;
        const lzss_params* p;
        uint32_t wanted;
        int code;
    };
    const row rows[] = {
        {"short reference", {0x01, 'A', 0xEE}, &p, 8, 2},
        {"unsupported mode", {0x01, 'A', 0xEE, 0xF2}, &bad, 8, 2},
        {"unsupported mode after the head", {0x01, 'A', 0xEE, 0xF2}, &bad, 1, 0},
        {"nothing wanted", {0x00, 0x00}, &bad, 0, 0},
    };
    for (const row& c : rows) {
        bytes packed = c.packed;
        bytestream s(nullptr);
        open_bytes(s, packed);
        EXPECT_EQ(lzss_decode_head(&s, c.p, out.data(), static_cast<uint32_t>(packed.size()), c.wanted), c.code)
            << c.name;
    }
}

TEST(lzss_max_output, counts_a_flag_byte_and_eight_longest_references_per_seventeen_bytes) {
    const uint64_t rows[][2] = {
        {0, 0},    {1, 0},     {2, 1},     {3, 18},  {4, 19},  {5, 36},        {16, 127},
        {17, 144}, {18, 144},  {19, 145},  {20, 162}, {34, 288}, {0x7FFFFFFF, 0x7FFFFFFFull / 17 * 144 + 55},
    };
    for (const auto& r : rows) EXPECT_EQ(lzss_max_output(r[0]), r[1]) << r[0] << " packed bytes";
}

}  // namespace

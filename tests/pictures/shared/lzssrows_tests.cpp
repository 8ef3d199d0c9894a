// The piecewise LZSS reader: every layout read in pieces of any size gives what the whole decoder gives; the state
// carries across pieces; the data's end and its packed size bound what is read.
#include <gtest/gtest.h>

#include "lzss.h"
#include "lzss_dry_run.h"
#include "lzss_rows.h"
#include "lzss_writer.h"
#include "test_files.h"

namespace {

// Text with repeats near and far, so a packer finds references of every length.
bytes sample_data(size_t n) {
    bytes b;
    uint32_t state = 7;
    while (b.size() < n) {
        state = state * 1103515245u + 12345u;
        uint32_t r = state >> 16;
        if (r % 3 == 0 && b.size() > 40) {
            size_t back = 1 + r % 40, len = 3 + r % 20;
            for (size_t i = 0; i < len && b.size() < n; i++) b.push_back(b[b.size() - back]);
        } else {
            b.push_back((uint8_t)(r % 11 + 'a'));
        }
    }
    return b;
}

struct layout {
    int mode;
    int start;
    uint8_t fill;
    bool invert;
};

const layout layouts[] = {{LZSS_POSITION_LENGTH_LOW, LZSS_RING_START, 0, false},
                          {LZSS_DISTANCE_WORD, 0, 0, false},
                          {LZSS_POSITION_LENGTH_HIGH, LZSS_RING_START, 0, false},
                          {LZSS_POSITION_LENGTH_LOW, 0xFF0, 0x20, true}};

lzss_params params_of(const layout& l) {
    lzss_params p{};
    p.mode = l.mode;
    p.start = l.start;
    p.fill = l.fill;
    p.invert_flags = l.invert;
    return p;
}

bytes pack(const bytes& data, const layout& l) {
    lzss_writer_params w;
    w.mode = l.mode;
    w.start = l.start;
    w.fill = l.fill;
    w.invert_flags = l.invert;
    return lzss_pack(data, w);
}

void open(bytestream& s, bytes& b) { s.open_memory("m", b.data(), (uint32_t)b.size(), false, 0); }

TEST(lzss_row_reader, pieces_of_any_size_give_the_whole_data) {
    bytes data = sample_data(3000);
    for (const layout& l : layouts) {
        bytes packed = pack(data, l);
        for (uint32_t piece : {1u, 3u, 17u, 18u, 19u, 640u, 3000u}) {
            SCOPED_TRACE(testing::Message() << "mode " << l.mode << " piece " << piece);
            bytestream s(nullptr);
            open(s, packed);
            lzss_row_reader r(s, params_of(l), (uint32_t)packed.size());
            bytes out(data.size(), 0xCC);
            for (size_t at = 0; at < out.size(); at += piece) {
                uint32_t n = (uint32_t)std::min<size_t>(piece, out.size() - at);
                ASSERT_EQ(r.read(out.data() + at, n), n);
            }
            EXPECT_EQ(out, data);
            EXPECT_EQ(r.packed_left(), 0u);
            EXPECT_FALSE(r.ended());
            EXPECT_EQ(r.read(out.data(), 1), 0u);
            EXPECT_TRUE(r.ended());
        }
    }
}

TEST(lzss_row_reader, agrees_with_the_whole_decoder_on_streams_it_did_not_write) {
    // Arbitrary bytes read as codes: references to unwritten ring bytes read the fill.
    bytes packed;
    uint32_t state = 99;
    for (int i = 0; i < 500; i++) {
        state = state * 69069u + 1;
        packed.push_back((uint8_t)(state >> 24));
    }
    for (const layout& l : layouts) {
        SCOPED_TRACE(l.mode);
        bytestream s(nullptr);
        open(s, packed);
        lzss_row_reader r(s, params_of(l), (uint32_t)packed.size());
        bytes got(20000);
        uint32_t n = r.read(got.data(), (uint32_t)got.size());
        ASSERT_TRUE(r.ended());
        ASSERT_GT(n, 500u);
        got.resize(n);

        // The reader ends between items, so the whole decoder asked for as many bytes agrees.
        lzss_params p = params_of(l);
        p.input_slack = (uint32_t)packed.size();
        bytestream whole(nullptr);
        open(whole, packed);
        bytes want(n);
        ASSERT_EQ(lzss_decode(&whole, &p, want.data(), (uint32_t)packed.size(), n), 0);
        EXPECT_EQ(got, want);
    }
}

TEST(lzss_row_reader, a_reference_runs_on_into_the_next_piece_and_stops_where_the_picture_does) {
    // Mode 0 from 0xFEE: literals "ab", then a reference to 0xFEE of 18 bytes: "ab" repeated.
    bytes packed = {0x03, 'a', 'b', 0xEE, 0xFF};
    lzss_params p = params_of(layouts[0]);
    bytestream s(nullptr);
    open(s, packed);
    lzss_row_reader r(s, p, (uint32_t)packed.size());
    bytes row(5, 0);
    ASSERT_EQ(r.read(row.data(), 5), 5u);
    EXPECT_EQ(row, (bytes{'a', 'b', 'a', 'b', 'a'}));
    ASSERT_EQ(r.read(row.data(), 5), 5u);
    EXPECT_EQ(row, (bytes{'b', 'a', 'b', 'a', 'b'}));
    // The last row ends inside the reference: its rest is never asked for, and nothing more was read.
    EXPECT_EQ(r.packed_left(), 0u);
    EXPECT_FALSE(r.ended());
    // Asked for, the reference gives its remaining 10 bytes and then the data has ended.
    bytes rest(20, 0xCC);
    EXPECT_EQ(r.read(rest.data(), 20), 10u);
    EXPECT_TRUE(r.ended());
    EXPECT_EQ(rest[9], 'b');
    EXPECT_EQ(rest[10], 0xCC);
}

TEST(lzss_row_reader, counting_only_keeps_the_state_as_reading_does) {
    bytes data = sample_data(900);
    bytes packed = pack(data, layouts[2]);
    bytestream s(nullptr);
    open(s, packed);
    lzss_row_reader r(s, params_of(layouts[2]), (uint32_t)packed.size());
    EXPECT_EQ(r.read(nullptr, 450), 450u);
    bytes tail(450);
    EXPECT_EQ(r.read(tail.data(), 450), 450u);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), data.begin() + 450));
}

TEST(lzss_row_reader, ends_where_the_packed_data_does) {
    bytes data = sample_data(400);
    bytes packed = pack(data, layouts[0]);
    struct cut {
        const char* name;
        uint32_t packed_size;  // handed to the reader
        size_t stream_size;    // bytes the stream holds
    };
    const cut cuts[] = {
        {"packed size below the stream", (uint32_t)packed.size() - 5, packed.size()},
        {"stream cut short", (uint32_t)packed.size(), packed.size() - 5},
        {"nothing at all", 0, packed.size()},
        {"a flag byte alone", 1, packed.size()},
    };
    for (const cut& c : cuts) {
        SCOPED_TRACE(c.name);
        bytes stored(packed.begin(), packed.begin() + (long)c.stream_size);
        bytestream s(nullptr);
        open(s, stored);
        uint32_t packed_size = std::min<uint32_t>(c.packed_size, (uint32_t)stored.size());
        lzss_row_reader r(s, params_of(layouts[0]), packed_size);
        bytes out(data.size(), 0xCC);
        uint32_t got = r.read(out.data(), (uint32_t)out.size());
        EXPECT_LT(got, data.size());
        EXPECT_TRUE(r.ended());
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + got, data.begin()));
        // What was not produced is left as it was.
        for (size_t i = got; i < out.size(); i++) ASSERT_EQ(out[i], 0xCC) << i;
        EXPECT_LE(s.tell(), (int64_t)packed_size);
        EXPECT_EQ(r.read(out.data(), 1), 0u);
    }
}

TEST(lzss_row_reader, a_reference_with_one_byte_left_is_the_end) {
    // A flag byte of references and a single byte after it: no reference can be read.
    bytes packed = {0x00, 0x12};
    bytestream s(nullptr);
    open(s, packed);
    lzss_row_reader r(s, params_of(layouts[0]), 2);
    BYTE out[4];
    EXPECT_EQ(r.read(out, 4), 0u);
    EXPECT_TRUE(r.ended());
    EXPECT_EQ(r.packed_left(), 1u);
}

// The ring-map dry run: the totals are exact, the spare allowance counts packed bytes, and a reference may read the
// never-written ring only from 4060 up.
bool dry_run(bytes packed, const lzss_params& p, uint64_t total, uint32_t spare) {
    bytestream s(nullptr);
    open(s, packed);
    return lzss_ring_dry_run(s, p, (uint32_t)packed.size(), total, spare);
}

TEST(lzss_ring_dry_run, passes_packed_data_of_every_layout_with_its_exact_total_only) {
    const bytes data = sample_data(3000);
    for (const layout& l : {layouts[0], layouts[1], layouts[2]}) {
        SCOPED_TRACE(l.mode);
        lzss_writer_params w;
        w.mode = l.mode;
        w.start = l.start;
        w.written_only = true;
        const bytes packed = lzss_pack(data, w);
        const lzss_params p = params_of(l);
        EXPECT_TRUE(dry_run(packed, p, data.size(), 0));
        EXPECT_FALSE(dry_run(packed, p, data.size() + 1, 0));  // the data ends short
        EXPECT_FALSE(dry_run(packed, p, data.size() - 1, 5));  // the last item passes the total
        bytes spare = packed;
        spare.push_back(0);
        EXPECT_FALSE(dry_run(spare, p, data.size(), 0));
        EXPECT_TRUE(dry_run(spare, p, data.size(), 1));
        spare.push_back(0);
        EXPECT_FALSE(dry_run(spare, p, data.size(), 1));
    }
}

TEST(lzss_ring_dry_run, reads_of_the_unwritten_ring_are_tolerated_from_4060_only) {
    lzss_params p{};
    p.mode = LZSS_POSITION_LENGTH_LOW;
    p.start = LZSS_RING_START;
    struct ref_case {
        uint8_t b0, b1;
        bool ok;
    };
    // One flag byte (a reference, then a literal 'x'), a 3-byte reference, then the literal: 4 bytes.
    for (const ref_case& c : {ref_case{0xDC, 0xF0, true}, ref_case{0xDB, 0xF0, false}, ref_case{0x00, 0x00, false},
                              ref_case{0xEC, 0xF0, true}}) {
        SCOPED_TRACE(testing::Message() << (c.b0 | (c.b1 & 0xF0) << 4));
        EXPECT_EQ(dry_run({0x02, c.b0, c.b1, 'x'}, p, 4, 0), c.ok);
    }
    // Written positions may be read anywhere: a literal at 0xFEE, then a run of 3 from it (0xFEE..0xFF0, each
    // written just before it is read).
    EXPECT_TRUE(dry_run({0x01, 'a', 0xEE, 0xF0}, p, 4, 0));
    p.start = 0;
    EXPECT_FALSE(dry_run({0x02, 0x00, 0x00, 'x'}, p, 4, 0));  // position 0 read before the write reaches it
    EXPECT_TRUE(dry_run({0x01, 'a', 0x00, 0x00}, p, 4, 0));
}

// unpack_lzss_rows over `packed` into a block of `height` rows of 8 bytes, each byte 0xCC before.
struct rows_result {
    ERRCODE code;
    bytes block;
};
rows_result unpack_rows(bytes packed, uint32_t height, uint32_t row_length, lzss_row_order order,
                        lzss_final_report final_report, _callbackinfo* cb = nullptr) {
    bytestream s(nullptr);
    open(s, packed);
    rows_result r{ERR_OK, bytes((size_t)8 * height, 0xCC)};
    r.code = unpack_lzss_rows(s, params_of(layouts[0]), r.block.data(), 8, height, row_length, order, final_report,
                              cb);
    return r;
}

TEST(unpack_lzss_rows, rows_go_to_the_block_in_their_stored_order_and_stop_where_the_data_does) {
    // Four rows of 5 bytes; the second half repeats the first with one reference across the row ends.
    const std::string letters = "abcdefghijabcdefghij";
    const bytes data(letters.begin(), letters.end());
    const bytes packed = pack(data, layouts[0]);
    ASSERT_LT(packed.size(), 16u);
    for (lzss_row_order order : {lzss_row_order::top_first, lzss_row_order::bottom_first}) {
        const bool top_first = order == lzss_row_order::top_first;
        SCOPED_TRACE(top_first ? "top row first" : "bottom row first");
        // The padding after each row's 5 bytes is left alone.
        bytes want((size_t)8 * 4, 0xCC);
        for (size_t i = 0; i < 4; i++)
            std::copy(data.begin() + 5 * i, data.begin() + 5 * i + 5, want.begin() + 8 * (top_first ? 3 - i : i));
        rows_result r = unpack_rows(packed, 4, 5, order, lzss_final_report::can_cancel);
        EXPECT_EQ(r.code, ERR_OK);
        EXPECT_EQ(r.block, want);

        // Data for a row and two bytes: the rest of the block stays as it was.
        bytes short_want((size_t)8 * 4, 0xCC);
        const size_t first = top_first ? 24 : 0, second = top_first ? 16 : 8;
        std::copy(data.begin(), data.begin() + 5, short_want.begin() + first);
        std::copy(data.begin() + 5, data.begin() + 7, short_want.begin() + second);
        r = unpack_rows(pack(bytes(data.begin(), data.begin() + 7), layouts[0]), 4, 5, order,
                        lzss_final_report::can_cancel);
        EXPECT_EQ(r.code, ERR_OK);
        EXPECT_EQ(r.block, short_want);
    }
}

std::vector<int> reports_seen;
int stop_at(int done, int total, int when) {
    reports_seen.push_back(done);
    return when == 0 ? done == 0 : done == total;
}
int stop_at_first(int done, int total, const _callbackinfo*) { return stop_at(done, total, 0); }
int stop_at_last(int done, int total, const _callbackinfo*) { return stop_at(done, total, 1); }

TEST(unpack_lzss_rows, a_stop_at_the_report_after_the_last_row_cancels_only_where_asked) {
    // 20 rows of one byte: reports at rows 0 and 16, and the last once every row is in.
    const bytes packed = pack(bytes(20, 'a'), layouts[0]);
    _callbackinfo cb{};
    struct row {
        progress_fn progress;
        lzss_final_report final_report;
        ERRCODE code;
        std::vector<int> reports;
    };
    const row rows[] = {
        {stop_at_last, lzss_final_report::can_cancel, ERR_CANCELLED, {0, 16, 20}},
        {stop_at_last, lzss_final_report::ignored, ERR_OK, {0, 16, 20}},
        {stop_at_first, lzss_final_report::can_cancel, ERR_CANCELLED, {0, 20}},
        {stop_at_first, lzss_final_report::ignored, ERR_CANCELLED, {0, 20}},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(testing::Message() << (c.progress == stop_at_last ? "last" : "first") << " "
                                        << (c.final_report == lzss_final_report::ignored ? "ignored" : "counts"));
        reports_seen.clear();
        cb.progress = c.progress;
        rows_result r = unpack_rows(packed, 20, 1, lzss_row_order::top_first, c.final_report, &cb);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(reports_seen, c.reports);
        // Rows are made only after a report the host let pass.
        EXPECT_EQ(r.block[8 * 19] == 'a', c.progress == stop_at_last);
    }
}

}  // namespace

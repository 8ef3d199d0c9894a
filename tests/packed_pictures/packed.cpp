// Helpers of the packed-picture tests.
#include "packed.h"

#include <algorithm>

#include "portable.h"

// Every change works on its own copy of the valid file. The check and the chosen decode must each
// answer ERR_NOT_SUPPORTED, and pics holds one slot so that get_picture has a target.
void expect_refused(plugin_runner& p, const bytes& valid, const std::vector<damage>& changes, bool multi) {
    for (const damage& d : changes) {
        bytes f = valid;
        d.change(f);
        EXPECT_EQ(p.is_supported(f), ERR_NOT_SUPPORTED) << d.name;
        std::vector<vmx::picture> pics(1);
        EXPECT_EQ(multi ? p.get_multi(f, &pics) : p.get_picture(f, &pics[0]), ERR_NOT_SUPPORTED) << d.name;
    }
}

progress_recorder::progress_recorder(int cancel_at) : cancel_at(cancel_at) {
    // Every report is kept before the answer is given. The answer is 1 (stop) once done reaches
    // cancel_at, and a negative cancel_at never stops.
    test_host().progress_observer = [this](int done, int total) {
        reports.emplace_back(done, total);
        return this->cancel_at >= 0 && done >= this->cancel_at ? 1 : 0;
    };
}

// Clears the observer, because the lambda captures this and would otherwise outlive the recorder.
progress_recorder::~progress_recorder() { test_host().progress_observer = nullptr; }

bytes info_header(int32_t width, int32_t height, uint16_t bit_count, uint32_t size_image, uint32_t colours_used,
                  uint32_t colours_important) {
    bytes b;
    // These are the 40-byte header size, one plane, no compression and 2835 pixels per metre on
    // both axes.
    put_u32le(b, 40);
    put_u32le(b, (uint32_t)width);
    put_u32le(b, (uint32_t)height);
    put_u16le(b, 1);
    put_u16le(b, bit_count);
    put_u32le(b, 0);
    put_u32le(b, size_image);
    put_u32le(b, 2835);
    put_u32le(b, 2835);
    put_u32le(b, colours_used);
    put_u32le(b, colours_important);
    return b;
}

// Writes little-endian bytes without a bounds check, so offset + 1 (or offset + 3 for set_u32)
// must lie inside b.
void set_u16(bytes& b, size_t offset, uint32_t v) {
    b[offset] = (uint8_t)v;
    b[offset + 1] = (uint8_t)(v >> 8);
}

void set_u32(bytes& b, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; i++) b[offset + i] = (uint8_t)(v >> (8 * i));
}

namespace {

void expect_block_holds_picture(const vmx::picture& pic) {
    ASSERT_NE(pic.info(), nullptr);
    const BITMAPINFOHEADER& h = pic.info()->header;
    ASSERT_GT(h.biWidth, 0);
    ASSERT_GT(h.biHeight, 0);
    // Rows are padded to 32 bits and counted in 64 bits so that huge widths do not wrap. For
    // example, 29 pixels at 8 bits give (232 + 31) / 32 * 4 = 32 bytes.
    uint64_t stride = ((uint64_t)h.biWidth * h.biBitCount + 31) / 32 * 4;
    ASSERT_NE(pic.bits(), nullptr);
    ASSERT_GE(vmx::sys::block_size(pic.bits()), stride * (uint64_t)h.biHeight);
}

bool allowed_code(ERRCODE r, std::initializer_list<ERRCODE> allowed) {
    return std::find(allowed.begin(), allowed.end(), r) != allowed.end();
}

}  // namespace

void sweep_blocks(plugin_runner& p, const bytes& valid, std::initializer_list<ERRCODE> allowed, sweep_kind kind,
                  size_t step) {
    const bool multi = kind == sweep_kind::multi;
    auto run = [&](const bytes& data) {
        std::string path = p.write(data, "sweep");
        // The check and the decode both run on every input, whatever the check answers, so that a
        // decode that ignores the check is exercised too.
        ERRCODE checked = p.get()->is_supported(path, 0, test_host().cb());
        ERRCODE r;
        std::vector<vmx::picture> pics(1);
        if (multi)
            r = p.get()->get_multi_picture(path, 0, test_host().cb(), &pics);
        else
            r = p.get()->get_picture(path, 0, test_host().cb(), &pics[0]);
        ASSERT_TRUE(allowed_code(checked, allowed)) << "IsSupported: " << vmx::errcode_name(checked);
        ASSERT_TRUE(allowed_code(r, allowed)) << "decode: " << vmx::errcode_name(r);
        // A refused check must also refuse the decode, unless the file could not be opened or the
        // kind is decode_unchecked.
        if (checked == ERR_NOT_SUPPORTED && r != ERR_OPEN && kind != sweep_kind::decode_unchecked) {
            ASSERT_EQ(r, ERR_NOT_SUPPORTED);
        }
        if (r == ERR_OK) {
            for (const vmx::picture& pic : pics) expect_block_holds_picture(pic);
        }
    };
    // Prefixes run from the empty file up to one byte short of the whole file, each step-th
    // length. After that, each step-th byte is inverted in turn, and the first fatal failure ends
    // the sweep.
    for (size_t n = 0; n < valid.size(); n += step) {
        SCOPED_TRACE("cut to " + std::to_string(n) + " bytes");
        run(bytes(valid.begin(), valid.begin() + (long)n));
        if (::testing::Test::HasFatalFailure()) return;
    }
    for (size_t i = 0; i < valid.size(); i += step) {
        SCOPED_TRACE("byte " + std::to_string(i) + " inverted");
        bytes b = valid;
        b[i] ^= 0xFF;
        run(b);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// What every plug-in of this family answers for empty and foreign files and for a host that cancels, and the
// damaged-input sweep of each on a valid file. (Information strings and exports: tests/plugins.)
#include "gf_writer.h"
#include "gf_family.h"
#include "ipf_writer.h"
#include "pt1_writer.h"
#include "vrs_writer.h"

namespace {

struct family_file {
    const char* deliverable;
    bytes valid;
};

std::vector<family_file> valid_files() {
    gf_fields gf;
    gf.palette = gf_test_palette();
    gf.width = 24;
    gf.height = 9;
    vrs_fields vrs;
    vrs.width = 19;
    vrs.height = 7;
    vrs.palette = test_colours(256);
    ipf_fields ipf;
    ipf.width = 17;
    ipf.height = 6;
    ipf.palette = present(test_colours(40));
    bytes bgr;
    for (uint8_t v : test_indices(9, 5, 200)) bgr.insert(bgr.end(), {v, (uint8_t)(v ^ 0x55), (uint8_t)(255 - v)});
    bytes first = test_indices(11, 4, 40, 1), second = test_indices(7, 5, 40, 2);
    return {
        {"gf-pic", gf_file(gf, gf_encode(test_indices(24, 9, 16), 24, 9))},
        {"vrs-pic", vrs_file(vrs, vrs_encode(test_indices(19, 7, 256), 19, 7))},
        {"ipf-pic", ipf_file(ipf, ipf_encode(test_indices(17, 6, 40)))},
        {"pt1-pic", pt1_file(2, 3, 9, 5, pt1_pack(bgr))},
        {"ipq-multi", ipq_file(present(test_colours(40)),
                               {ipq_frame{11, 4, 1, 2, ipf_encode(first)}, ipq_frame{7, 5, 0, 0, ipf_encode(second, first)}})},
    };
}

TEST(gf_family, empty_and_foreign_files_are_refused) {
    for (const family_file& f : valid_files()) {
        plugin_runner p(f.deliverable);
        // A zero-length file cannot be mapped.
        EXPECT_EQ(p.is_supported({}), ERR_OPEN) << f.deliverable;
        EXPECT_EQ(p.is_supported(bytes(1000, 0)), ERR_NOT_SUPPORTED) << f.deliverable;
        EXPECT_EQ(p.is_supported(f.valid), ERR_OK) << f.deliverable;
    }
}

TEST(gf_family, a_host_that_cancels_gets_err_cancelled) {
    for (const family_file& f : valid_files()) {
        plugin_runner p(f.deliverable);
        progress_recorder stop(0);
        if (std::string(f.deliverable) == "ipq-multi") {
            std::vector<vmx::picture> pics;
            EXPECT_EQ(p.get_multi(f.valid, &pics), ERR_CANCELLED);
        } else {
            vmx::picture pic;
            EXPECT_EQ(p.get_picture(f.valid, &pic), ERR_CANCELLED) << f.deliverable;
        }
    }
}

TEST(gf_family, progress_counts_every_row_after_the_data_ends) {
    // 10 x 50 pictures whose code ends in row 3: the rows after it are still reported (by 16), and a host
    // answering "cancel" there stops the decode.
    vrs_fields vrs;
    vrs.width = 10;
    vrs.height = 50;
    vrs.palette = test_colours(256);
    ipf_fields ipf;
    ipf.width = 10;
    ipf.height = 50;
    ipf.palette = present(test_colours(40));
    struct row {
        const char* deliverable;
        bytes file;
        int cancel_at;  // -1: never
        ERRCODE want;
        std::vector<int> reports;
    };
    // A VRS row drops the bytes its last code makes past the width: a code per row.
    const bytes ten(10, 1);
    const bytes vrs_cut = vrs_file(vrs, vrs_code().literals(ten).literals(ten).literals(ten).literals(bytes(5, 1)).out);
    const bytes ipf_cut = ipf_file(ipf, ipf_code().fill(35, 1).out);
    const row rows[] = {
        {"vrs-pic", vrs_cut, -1, ERR_OK, {0, 16, 32, 48, 50}},
        {"vrs-pic", vrs_cut, 16, ERR_CANCELLED, {0, 16, 50}},
        {"ipf-pic", ipf_cut, -1, ERR_OK, {0, 16, 32, 48, 50}},
        {"ipf-pic", ipf_cut, 16, ERR_CANCELLED, {0, 16, 50}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.deliverable) + ", cancel at " + std::to_string(r.cancel_at));
        plugin_runner p(r.deliverable);
        progress_recorder rec(r.cancel_at);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(r.file, &pic), r.want);
        EXPECT_EQ(rec.done(), r.reports);
        for (const auto& report : rec.reports) EXPECT_EQ(report.second, 50);
        if (r.want != ERR_OK) continue;
        bytes pixels(35, 1);
        pixels.resize(10 * 50, 0);
        expect_picture(pic, picture8(10, 50, pixels, r.deliverable == std::string("vrs-pic") ? rgbquads(vrs.palette)
                                                                                            : rgbquads(ipf.palette)));
    }
}

TEST(gf_family, damaged_inputs) {
    for (const family_file& f : valid_files()) {
        SCOPED_TRACE(f.deliverable);
        plugin_runner p(f.deliverable);
        damage_sweep how;
        how.allowed = {ERR_NOT_SUPPORTED, ERR_NO_MEMORY};
        sweep_damaged_inputs(p, f.valid, how);
    }
}

}  // namespace

// The entry frames, driven through the reference host and the test-only plug-ins: pictures, multi-pictures,
// archives, shortcuts and companion files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "test_inputs.h"

namespace {

using progress_log = std::vector<std::pair<int, int>>;

// Stand-ins for output pointers that a failing export must leave alone.
_pixelinfo* const INFO_SENTINEL = reinterpret_cast<_pixelinfo*>(0x1111);
BYTE* const BITS_SENTINEL = reinterpret_cast<BYTE*>(0x2222);

// Fixture shared by every test here: it loads the five test plug-ins into the host h and keeps a
// temporary directory and a progress log. gtest builds a fresh fixture per test, so flags, hooks
// and the log set in one test never reach the next. Within a test, h.cb() is one record passed to
// every call, so a flag or hook stays until the test resets it.
class frames : public ::testing::Test {
protected:
    // The host is given the plug-in directory; load_all in
    // every_test_plugin_is_found_in_its_directory lists what lies there.
    frames() : h({VMX_TEST_PLUGIN_DIR}) {}

    void SetUp() override {
        // Each plug-in is loaded by its full path. A failed ASSERT_NE only leaves SetUp, but gtest
        // then skips the test body, so no test runs with a null plug-in pointer.
        for (const char* name : {"tpic-test", "tmulti-test", "tarc-test", "tnum-test", "tscr-test"}) {
            std::string error;
            vmx::plugin* p = h.load(std::string(VMX_TEST_PLUGIN_DIR) + "/" + name + ".vmx", &error);
            ASSERT_NE(p, nullptr) << name << ": " << error;
        }
        // The lookups come after all loads and use the plug-in name, which is the file name
        // without ".vmx".
        tpic = h.find("tpic-test");
        tmulti = h.find("tmulti-test");
        tarc = h.find("tarc-test");
        tnum = h.find("tnum-test");
        tscr = h.find("tscr-test");
    }

    // Records every progress report; answers non-zero from the report numbered cancel_at on (0: never).
    void record_progress(int cancel_at = 0) {
        // Captures this so every report lands in the fixture's log. Example with cancel_at 3: the
        // first two reports answer 0, and the third and every later one answer 1. With cancel_at 0
        // the answer is always 0.
        h.progress_observer = [this, cancel_at](int done, int total) {
            log.emplace_back(done, total);
            return cancel_at != 0 && (int)log.size() >= cancel_at ? 1 : 0;
        };
    }

    // GetPicture called raw: on failure the outputs must still hold the sentinels.
    ERRCODE raw_get_picture(const std::string& file, _callbackinfo* cb, bool* untouched) {
        // The export takes both the path and an open descriptor passed as a HANDLE. The descriptor
        // is closed right after the call, whatever the outcome.
        int fd = open(file.c_str(), O_RDONLY);
        // Both outputs are preset, so after the call a plain comparison shows whether a failing
        // export wrote either of them.
        _pixelinfo* info = INFO_SENTINEL;
        BYTE* bits = BITS_SENTINEL;
        // The raw export is called instead of the plugin wrapper, so the test sees exactly what
        // the export itself wrote to the outputs.
        ERRCODE r = tpic->exports().GetPicture(file.c_str(), (HANDLE)(intptr_t)fd, 0, &info, &bits, cb);
        close(fd);
        *untouched = info == INFO_SENTINEL && bits == BITS_SENTINEL;
        // Only on success do the outputs belong to the caller, and they are released here with
        // free. On failure they still hold the preset values and must not be freed.
        if (r == ERR_OK) {
            free(info);
            free(bits);
        }
        return r;
    }

    // Uses EXPECT rather than ASSERT, so a failed decode returns an empty image and the caller's
    // image comparison reports the mismatch. Conversion runs only when the picture has a record.
    vmx::image decode_tpic(const std::string& file, _callbackinfo* cb) {
        vmx::picture pic;
        EXPECT_EQ(tpic->get_picture(file, 0, cb, &pic), ERR_OK) << file;
        vmx::image img;
        std::string error;
        if (pic.info()) {
            EXPECT_TRUE(vmx::picture_to_image(pic, &img, &error)) << error;
        }
        return img;
    }

    vmx::host h;
    // Every report is kept as a (done, total) pair. record_progress appends to this log and never
    // clears it.
    progress_log log;
    temp_dir tmp;
    vmx::plugin* tpic = nullptr;
    vmx::plugin* tmulti = nullptr;
    vmx::plugin* tarc = nullptr;
    vmx::plugin* tnum = nullptr;
    vmx::plugin* tscr = nullptr;
};

// ---------------------------------------------------------------------------------------------------------
// Information strings

TEST_F(frames, information_strings_parse_into_kind_name_and_patterns) {
    struct row {
        vmx::plugin* p;
        vmx::plugin_kind kind;
        int number;
        const char* short_name;
        std::vector<std::string> patterns;
    } rows[] = {
        {tpic, vmx::plugin_kind::picture, 1, "tpic", {"*.TPIC"}},
        {tmulti, vmx::plugin_kind::multi, 1, "tmulti", {"*.TMUL"}},
        {tarc, vmx::plugin_kind::archive, 3, "tarc", {"*.TARC"}},
        {tnum, vmx::plugin_kind::archive, 3, "tnum", {"*.TNUM", "*.NUM"}},
        {tscr, vmx::plugin_kind::archive, 5, "tscr", {"*.TSCR"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.short_name);
        EXPECT_EQ(r.p->info().kind, r.kind);
        EXPECT_EQ(r.p->info().constant, "NOUSEMACBIN");
        EXPECT_EQ(r.p->info().number, r.number);
        EXPECT_EQ(r.p->info().short_name, r.short_name);
        EXPECT_EQ(r.p->info().patterns, r.patterns);
    }
    EXPECT_NE(tscr->exports().ExtractShortcut, nullptr);
    EXPECT_EQ(tarc->exports().ExtractShortcut, nullptr);
    EXPECT_NE(tarc->exports().Configure, nullptr);
    // Pattern matching ignores case and is anchored at the end of the name. "data.num" matches
    // "*.NUM", but "data.tnum.bak" ends in ".bak", so neither pattern matches it.
    EXPECT_TRUE(vmx::patterns_match(tnum->info().patterns, "/x/data.num"));
    EXPECT_FALSE(vmx::patterns_match(tnum->info().patterns, "/x/data.tnum.bak"));
}

TEST_F(frames, information_string_is_cut_to_the_buffer) {
    // The whole buffer is prefilled with 'x', so any byte written past the allowed size would
    // show.
    char buf[16];
    memset(buf, 'x', sizeof buf);
    // With size 10, nine characters and a terminating NUL fit, and the return value is the count
    // of characters without the NUL.
    EXPECT_EQ(tpic->exports().GetVexilmoraPluginInfo(buf, 10), 9);
    EXPECT_EQ(std::string(buf), "DEC5/NOUS");
    // Byte 10 still holds 'x', so nothing was written at or past the size given.
    EXPECT_EQ(buf[10], 'x');
}

TEST_F(frames, every_test_plugin_is_found_in_its_directory) {
    std::vector<std::string> errors;
    std::vector<std::string> names;
    // The expected list below is sorted and holds each name once, although SetUp has already
    // loaded all five. Plug-ins in the options subdirectory are not listed.
    for (vmx::plugin* p : h.load_all(&errors)) names.push_back(p->name());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(names, (std::vector<std::string>{"tarc-test", "tmulti-test", "tnum-test", "tpic-test", "tscr-test"}));
    EXPECT_EQ(h.find_by_short_name("tscr"), tscr);
    // A bare short name also finds the plug-in, as the assertion on the previous line shows for
    // the short-name lookup.
    EXPECT_EQ(h.find("tscr"), tscr);
    EXPECT_EQ(h.find("nothing"), nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Pictures

TEST_F(frames, picture_decodes_to_bottom_up_rows_with_zero_padding) {
    // A 5 x 3 picture with 16 palette entries, so palette indices 16..255 must stay zero in the
    // record.
    tpic_fields fields = sample_tpic(5, 3, 16);
    std::string file = tmp.write("p.tpic", make_tpic(fields));
    ASSERT_EQ(tpic->is_supported(file, 0, h.cb()), ERR_OK);
    vmx::picture pic;
    ASSERT_EQ(tpic->get_picture(file, 0, h.cb(), &pic), ERR_OK);
    const _pixelinfo& info = *pic.info();
    EXPECT_EQ(info.left, 0);
    EXPECT_EQ(info.top, 0);
    EXPECT_EQ(info.header.biSize, 40u);
    EXPECT_EQ(info.header.biWidth, 5);
    EXPECT_EQ(info.header.biHeight, 3);
    EXPECT_EQ(info.header.biPlanes, 1);
    EXPECT_EQ(info.header.biBitCount, 8);
    // An unkeyed picture has only transparent[3] set to 0xFF, which is all fill_pixelinfo writes
    // for it. The other three bytes must be zero.
    EXPECT_EQ(info.transparent[3], 0xFF);
    EXPECT_EQ(info.transparent[0] | info.transparent[1] | info.transparent[2], 0);
    for (int i = 0; i < 256; i++) {
        SCOPED_TRACE(i);
        const RGBQUAD& q = info.palette[i];
        if (i < 16) {
            EXPECT_EQ(q.rgbRed, fields.palette[i][0]);
            EXPECT_EQ(q.rgbGreen, fields.palette[i][1]);
            EXPECT_EQ(q.rgbBlue, fields.palette[i][2]);
        } else {
            // read_palette copies only the declared entries, so entries past them must come zeroed
            // from the record.
            EXPECT_EQ(q.rgbRed | q.rgbGreen | q.rgbBlue, 0);
        }
        EXPECT_EQ(q.rgbReserved, 0);
    }
    // Stride 8: five indices and three pad bytes per row, bottom row first.
    for (int row = 0; row < 3; row++) {
        for (int x = 0; x < 8; x++) {
            // Rows are stored bottom-up: block row 0 holds file row 2 ((2 - 0) x 5 = pixel 10
            // onward). Each row is 5 wide, rounded up to a stride of 8 with 3 zero bytes.
            uint8_t want = x < 5 ? fields.pixels[(2 - row) * 5 + x] : 0;
            EXPECT_EQ(pic.bits()[row * 8 + x], want) << "row " << row << " byte " << x;
        }
    }
    vmx::image img;
    std::string error;
    ASSERT_TRUE(vmx::picture_to_image(pic, &img, &error)) << error;
    expect_same_image(img, expected_image(fields));
}

TEST_F(frames, transparent_index_reaches_the_record_and_the_alpha) {
    // A 7 x 2 picture with 5 palette entries, keyed on index 3. fill_pixelinfo copies the index
    // into transparent[0] and clears transparent[3].
    tpic_fields fields = sample_tpic(7, 2, 5);
    fields.keyed = true;
    fields.transparent = 3;
    std::string file = tmp.write("k.tpic", make_tpic(fields));
    vmx::picture pic;
    ASSERT_EQ(tpic->get_picture(file, 0, h.cb(), &pic), ERR_OK);
    EXPECT_EQ(pic.info()->transparent[0], 3);
    EXPECT_EQ(pic.info()->transparent[3], 0);
    vmx::image img;
    std::string error;
    ASSERT_TRUE(vmx::picture_to_image(pic, &img, &error)) << error;
    vmx::image want = expected_image(fields);
    // A keyed picture converts to four channels, so the alpha taken from the index is compared as
    // well.
    ASSERT_EQ(want.channels, 4u);
    expect_same_image(img, want);
}

TEST_F(frames, picture_exports_work_without_callbacks) {
    tpic_fields fields = sample_tpic(4, 4);
    std::string file = tmp.write("n.tpic", make_tpic(fields));
    // With a null callback record, both the check and the decode must still work.
    EXPECT_EQ(tpic->is_supported(file, 0, nullptr), ERR_OK);
    expect_same_image(decode_tpic(file, nullptr), expected_image(fields));
}

TEST_F(frames, picture_at_an_offset_is_read_from_there) {
    tpic_fields fields = sample_tpic(3, 2);
    // 37 bytes of 0xEE precede the picture. At offset 0 the magic reads as 0xEE, not "TPIC", so
    // the check refuses it. At offset 37 the window starts at the magic.
    bytes data(37, 0xEE);
    bytes pic = make_tpic(fields);
    data.insert(data.end(), pic.begin(), pic.end());
    std::string file = tmp.write("o.bin", data);
    EXPECT_EQ(tpic->is_supported(file, 0, h.cb()), ERR_NOT_SUPPORTED);
    EXPECT_EQ(tpic->is_supported(file, 37, h.cb()), ERR_OK);
    vmx::picture out;
    // Seeks and pixels_at count from the start of the window, so the decode reads the same bytes
    // at offset 37 as it would at 0.
    ASSERT_EQ(tpic->get_picture(file, 37, h.cb(), &out), ERR_OK);
    vmx::image img;
    std::string error;
    ASSERT_TRUE(vmx::picture_to_image(out, &img, &error));
    expect_same_image(img, expected_image(fields));
}

TEST_F(frames, picture_progress_reports_each_row_then_the_total) {
    // A 2 x 4 picture: the decode reports rows 0..3 against a total of 4, then 4 of 4, for five
    // reports in all.
    std::string file = tmp.write("r.tpic", make_tpic(sample_tpic(2, 4)));
    record_progress();
    vmx::picture pic;
    ASSERT_EQ(tpic->get_picture(file, 0, h.cb(), &pic), ERR_OK);
    EXPECT_EQ(log, (progress_log{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));

    log.clear();
    // With CB_NO_PROGRESS the observer is never called.
    h.cb()->flags = CB_NO_PROGRESS;
    ASSERT_EQ(tpic->get_picture(file, 0, h.cb(), &pic), ERR_OK);
    EXPECT_TRUE(log.empty());

    h.cb()->flags = 0;
    // Without a progress hook in the record the observer is not reached either, even with no flags
    // set.
    h.cb()->progress = nullptr;
    ASSERT_EQ(tpic->get_picture(file, 0, h.cb(), &pic), ERR_OK);
    EXPECT_TRUE(log.empty());
}

TEST_F(frames, cancelled_picture_leaves_outputs_alone) {
    std::string file = tmp.write("c.tpic", make_tpic(sample_tpic(2, 4)));
    // Cancels at the third report, which is row 2 of the 2 x 4 picture.
    record_progress(3);
    bool untouched = false;
    EXPECT_EQ(raw_get_picture(file, h.cb(), &untouched), ERR_CANCELLED);
    EXPECT_TRUE(untouched);
    // The started run still ends with total of total.
    EXPECT_EQ(log, (progress_log{{0, 4}, {1, 4}, {2, 4}, {4, 4}}));
}

TEST_F(frames, rejected_picture_gives_one_code_from_both_exports) {
    // Each changed file starts from a valid 4 x 3 picture, so every row fails for only the one
    // reason it names.
    auto file_with = [](auto change) {
        tpic_fields s = sample_tpic(4, 3);
        bytes b = make_tpic(s);
        change(b);
        return b;
    };
    struct row {
        const char* fault;
        bytes data;
        ERRCODE want;
    } rows[] = {
        {"empty file", {}, ERR_OPEN},  // no window can start at the end of the file
        {"wrong magic", file_with([](bytes& b) { b[3] = 'X'; }), ERR_NOT_SUPPORTED},
        {"zero width", file_with([](bytes& b) { b[4] = b[5] = 0; }), ERR_NOT_SUPPORTED},
        {"too tall", file_with([](bytes& b) { b[6] = 0x01, b[7] = 0x04; }), ERR_NOT_SUPPORTED},
        {"unknown mode", file_with([](bytes& b) { b[8] = 3; }), ERR_NOT_SUPPORTED},
        {"header only", file_with([](bytes& b) { b.resize(12); }), ERR_CORRUPT},
        {"one pixel short", file_with([](bytes& b) { b.pop_back(); }), ERR_CORRUPT},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.fault);
        // The same file name is rewritten for each row, and the check and the raw decode must
        // agree on its code.
        std::string file = tmp.write("bad.tpic", r.data);
        EXPECT_EQ(tpic->is_supported(file, 0, h.cb()), r.want);
        bool untouched = false;
        EXPECT_EQ(raw_get_picture(file, h.cb(), &untouched), r.want);
        EXPECT_TRUE(untouched);
    }
}

TEST_F(frames, decode_failing_after_allocation_leaves_nothing_behind) {
    // The sanitizer build reports the pixel block or the record if the failure path keeps either.
    tpic_fields fields = sample_tpic(9, 6);
    // Mode 1 passes the check, because the mode is at most 2. decode_rows then fails at row height
    // / 2 = 3, after the pixel block and the palette have been filled.
    fields.mode = 1;
    std::string file = tmp.write("f.tpic", make_tpic(fields));
    EXPECT_EQ(tpic->is_supported(file, 0, h.cb()), ERR_OK);
    bool untouched = false;
    EXPECT_EQ(raw_get_picture(file, h.cb(), &untouched), ERR_CORRUPT);
    EXPECT_TRUE(untouched);
    // The same failure without callbacks must also leave both outputs unchanged.
    EXPECT_EQ(raw_get_picture(file, nullptr, &untouched), ERR_CORRUPT);
    EXPECT_TRUE(untouched);
}

TEST_F(frames, missing_or_unreadable_input_is_an_open_failure) {
    vmx::picture pic;
    EXPECT_EQ(tpic->is_supported(tmp.file("absent.tpic"), 0, h.cb()), ERR_OPEN);
    EXPECT_EQ(tpic->get_picture(tmp.file("absent.tpic"), 0, h.cb(), &pic), ERR_OPEN);
    // A directory path also counts as an open failure, not as unsupported data.
    EXPECT_EQ(tpic->is_supported(tmp.path(), 0, h.cb()), ERR_OPEN);  // a directory
    // A failed get_picture leaves the wrapper's picture without a record.
    EXPECT_EQ(pic.info(), nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Companion files

TEST_F(frames, default_companion_lookup_folds_case_beside_the_input) {
    tpic_fields fields = sample_tpic(3, 3, 9);
    // In mode 2 the palette is not in the file and pixels start at byte 12. check_picture does not
    // look for the companion, so the check passes while the decode fails with ERR_OPEN until the
    // palette exists.
    fields.mode = 2;
    std::string file = tmp.write("pic.tpic", make_tpic(fields));
    EXPECT_EQ(tpic->is_supported(file, 0, h.cb()), ERR_OK);
    vmx::picture pic;
    EXPECT_EQ(tpic->get_picture(file, 0, h.cb(), &pic), ERR_OPEN);  // no palette yet

    // read_palette asks for "pic.TPAL", built from the input's base name. The file is written as
    // "Pic.tPal", so the lookup must ignore case to find it.
    tmp.write("Pic.tPal", make_tpal(fields));
    expect_same_image(decode_tpic(file, h.cb()), expected_image(fields));
}

TEST_F(frames, companion_lookup_can_be_replaced_by_the_caller) {
    tpic_fields fields = sample_tpic(3, 3, 9);
    fields.mode = 2;
    std::string file = tmp.write("pic.tpic", make_tpic(fields));
    mkdir(tmp.file("elsewhere").c_str(), 0755);
    // The hook is a plain function pointer, so its lambda cannot capture. Static strings carry the
    // asked and answered names across the call.
    static std::string asked, answer;
    asked.clear();
    // The palette is stored under an unrelated name in another directory, reachable only through
    // the hook's answer.
    answer = tmp.write("elsewhere/colours.bin", make_tpal(fields));

    h.cb()->find_companion = [](const char* wanted, char* found, const _callbackinfo*) {
        asked = wanted;
        strcpy(found, answer.c_str());
        return 1;
    };
    expect_same_image(decode_tpic(file, h.cb()), expected_image(fields));
    // The asked path is drive, directory (with its trailing separator), base name and ".TPAL",
    // built by format_bounded in read_palette.
    EXPECT_EQ(asked, tmp.path() + "/pic.TPAL");

    // Declining wins over a palette lying beside the input.
    tmp.write("pic.TPAL", make_tpal(fields));
    // A hook that answers 0 makes read_palette return ERR_OPEN, even though pic.TPAL now lies
    // beside the input.
    h.cb()->find_companion = [](const char*, char*, const _callbackinfo*) { return 0; };
    vmx::picture pic;
    EXPECT_EQ(tpic->get_picture(file, 0, h.cb(), &pic), ERR_OPEN);
    // With a null hook there is no lookup at all, not the default one, so the decode fails
    // although the palette lies beside the input.
    h.cb()->find_companion = nullptr;
    EXPECT_EQ(tpic->get_picture(file, 0, h.cb(), &pic), ERR_OPEN);
}

// ---------------------------------------------------------------------------------------------------------
// Multi-pictures

TEST_F(frames, multi_picture_hands_out_every_positioned_picture) {
    // Positions include negative left and top values, which must reach each record unchanged.
    std::vector<tmulti_picture> pics = {sample_tmulti_picture(0, 0, 3, 2, 1), sample_tmulti_picture(-5, 7, 1, 1, 50),
                                        sample_tmulti_picture(100, -2, 6, 5, 99)};
    std::string file = tmp.write("m.tmul", make_tmulti(pics));
    ASSERT_EQ(tmulti->is_supported(file, 0, h.cb()), ERR_OK);
    record_progress();
    std::vector<vmx::picture> out;
    ASSERT_EQ(tmulti->get_multi_picture(file, 0, h.cb(), &out), ERR_OK);
    ASSERT_EQ(out.size(), 3u);
    // One report per picture against a total of 3, plus a closing 3 of 3.
    EXPECT_EQ(log, (progress_log{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    for (size_t i = 0; i < out.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].info()->left, pics[i].left);
        EXPECT_EQ(out[i].info()->top, pics[i].top);
        vmx::image img;
        std::string error;
        ASSERT_TRUE(vmx::picture_to_image(out[i], &img, &error)) << error;
        expect_same_image(img, expected_image(pics[i]));
    }
    std::vector<vmx::picture> again;
    // The same file also decodes with a null callback record.
    EXPECT_EQ(tmulti->get_multi_picture(file, 0, nullptr, &again), ERR_OK);
    EXPECT_EQ(again.size(), 3u);
}

TEST_F(frames, failing_or_cancelled_multi_picture_frees_what_it_made) {
    std::vector<tmulti_picture> pics = {sample_tmulti_picture(0, 0, 3, 2, 1), sample_tmulti_picture(0, 0, 4, 4, 2),
                                        sample_tmulti_picture(0, 0, 2, 2, 3)};
    // The failing file is written with the third picture's fail switch set. The switch is then
    // cleared, so the good file differs from it only in that switch.
    pics[2].fail = true;
    std::string failing = tmp.write("f.tmul", make_tmulti(pics));
    pics[2].fail = false;
    std::string good = tmp.write("g.tmul", make_tmulti(pics));

    struct row {
        const char* what;
        std::string file;
        int cancel_at;
        ERRCODE want;
    } rows[] = {
        {"third picture fails", failing, 0, ERR_CORRUPT},
        {"cancel before the second", good, 2, ERR_CANCELLED},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        record_progress(r.cancel_at);
        int fd = open(r.file.c_str(), O_RDONLY);
        int count = -7;
        // Each output is preset to a value that no export would write, so the checks below show
        // that a failure touched none of them.
        _pixelinfo** infos = reinterpret_cast<_pixelinfo**>(0x3333);
        BYTE** bits = reinterpret_cast<BYTE**>(0x4444);
        EXPECT_EQ(tmulti->exports().GetMultiPicture(r.file.c_str(), (HANDLE)(intptr_t)fd, 0, &count, &infos, &bits,
                                                    h.cb()),
                  r.want);
        close(fd);
        // Neither a failure nor a cancel may write the count or either array.
        EXPECT_EQ(count, -7);
        EXPECT_EQ(infos, reinterpret_cast<_pixelinfo**>(0x3333));
        EXPECT_EQ(bits, reinterpret_cast<BYTE**>(0x4444));
    }
}

TEST_F(frames, rejected_multi_picture_gives_one_code_from_both_exports) {
    bytes good = make_tmulti({sample_tmulti_picture(0, 0, 2, 2, 1)});
    auto changed = [&](auto change) {
        bytes b = good;
        change(b);
        return b;
    };
    struct row {
        const char* fault;
        bytes data;
    } rows[] = {
        {"wrong magic", changed([](bytes& b) { b[0] = 'X'; })},
        {"no pictures", changed([](bytes& b) { b[4] = 0; })},
        {"65 pictures", changed([](bytes& b) { b[4] = 65; })},
        {"zero width", changed([](bytes& b) { b[10] = 0; })},
        {"pixels cut short", changed([](bytes& b) { b.pop_back(); })},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.fault);
        std::string file = tmp.write("bad.tmul", r.data);
        EXPECT_EQ(tmulti->is_supported(file, 0, h.cb()), ERR_NOT_SUPPORTED);
        std::vector<vmx::picture> out;
        EXPECT_EQ(tmulti->get_multi_picture(file, 0, h.cb(), &out), ERR_NOT_SUPPORTED);
        EXPECT_TRUE(out.empty());
    }
}

// ---------------------------------------------------------------------------------------------------------
// Archives with stored names

std::vector<test_member> three_members() {
    // The third field is used only by make_tscr; the tarc tests ignore it. "empty" is a zero-byte
    // member.
    return {{"a.bin", to_bytes("first member"), 0x5A},
            {"B.TXT", to_bytes("second\nmember\n"), 0x33},
            {"empty", {}, 0x01}};
}

TEST_F(frames, archive_writes_every_member_under_its_stored_name) {
    std::string archive = tmp.write("x.tarc", make_tarc(three_members()));
    ASSERT_EQ(tarc->is_supported(archive, 0, h.cb()), ERR_OK);
    temp_dir out;
    record_progress();
    ASSERT_EQ(tarc->extract_files(archive, 0, out.path(), h.cb()), ERR_OK);
    // list_files sorts by byte value, so "B.TXT" comes before "a.bin".
    EXPECT_EQ(list_files(out.path()), (std::vector<std::string>{"B.TXT", "a.bin", "empty"}));
    for (const test_member& m : three_members()) EXPECT_EQ(read_file(out.file(m.name)), m.data) << m.name;
    // Progress is reported in per cent over three members: 0, 1 x 100 / 3 = 33, 2 x 100 / 3 = 66,
    // then 100.
    EXPECT_EQ(log, (progress_log{{0, 100}, {33, 100}, {66, 100}, {100, 100}}));
    // After extraction the record carries the archive's short name as its shortcut tag.
    EXPECT_STREQ(h.cb()->shortcut_tag, "tarc");
}

TEST_F(frames, archive_extraction_works_without_callbacks) {
    std::string archive = tmp.write("x.tarc", make_tarc(three_members()));
    temp_dir out;
    EXPECT_EQ(tarc->is_supported(archive, 0, nullptr), ERR_OK);
    ASSERT_EQ(tarc->extract_files(archive, 0, out.path(), nullptr), ERR_OK);
    EXPECT_EQ(read_file(out.file("B.TXT")), to_bytes("second\nmember\n"));
    // "A.BIN" finds the stored "a.bin" because names are compared without case by default, and the
    // file is written under the name asked for.
    ASSERT_EQ(tarc->extract_one_file(archive, 0, out.path(), "A.BIN", nullptr), ERR_OK);
    EXPECT_EQ(read_file(out.file("A.BIN")), to_bytes("first member"));
}

TEST_F(frames, member_that_cannot_be_written_stops_extraction) {
    std::string archive = tmp.write("x.tarc", make_tarc({{"one.bin", to_bytes("1")},
                                                         {"no_such_dir/two.bin", to_bytes("2")},
                                                         {"three.bin", to_bytes("3")}}));
    temp_dir out;
    // The second member's directory does not exist, so writing it fails and extraction stops.
    // "three.bin" is never written.
    EXPECT_EQ(tarc->extract_files(archive, 0, out.path(), h.cb()), ERR_WRITE);
    EXPECT_EQ(list_files(out.path()), (std::vector<std::string>{"one.bin"}));
    EXPECT_EQ(read_file(out.file("one.bin")), to_bytes("1"));
}

TEST_F(frames, member_names_leaving_the_output_directory_are_refused) {
    temp_dir root;
    const std::string out = root.file("out");
    mkdir(out.c_str(), 0755);
    const std::string outside = root.file("evil.bin");
    // The names cover parent steps with both kinds of separator, a bare "..", and a leading
    // separator.
    const char* names[] = {"../evil.bin", "sub/../../evil.bin", "..\\evil.bin", "..", "/evil.bin"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::string absolute = outside;  // a leading separator naming a real place outside
        // For the leading-separator case the stored name is the absolute path of "evil.bin" beside
        // "out", so it names a real place outside.
        std::string stored = name[0] == '/' ? absolute : name;
        std::string archive = tmp.write("x.tarc", make_tarc({{"ok.bin", to_bytes("ok")}, {stored, to_bytes("evil")}}));
        EXPECT_EQ(tarc->extract_files(archive, 0, out, h.cb()), ERR_WRITE);
        // list_files recurses and lists relative paths. The member written before the refused one
        // remains, and nothing appears outside "out".
        EXPECT_EQ(list_files(root.path()), (std::vector<std::string>{"out/ok.bin"}));
        // Asking for the escaping member by name is refused with ERR_WRITE, not ERR_NO_MEMBER.
        EXPECT_EQ(tarc->extract_one_file(archive, 0, out, stored, h.cb()), ERR_WRITE);
        EXPECT_FALSE(file_exists(outside));
    }
}

TEST_F(frames, members_are_never_written_through_a_link_among_their_directory_parts) {
    temp_dir root;
    const std::string out = root.file("out"), elsewhere = root.file("elsewhere");
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((out + "/real").c_str(), 0755), 0);
    // "link" is a directory link directly under "out". "real/deeper" is one nested inside a real
    // directory, so both the first and a later directory part are covered.
    ASSERT_EQ(symlink(elsewhere.c_str(), (out + "/link").c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), (out + "/real/deeper").c_str()), 0);
    struct row {
        const char* name;
        ERRCODE expected;
    } rows[] = {
        {"real/ok.bin", ERR_OK},
        {"real\\ok.bin", ERR_OK},
        {"link/x.bin", ERR_WRITE},
        {"link\\x.bin", ERR_WRITE},
        {"real/deeper/x.bin", ERR_WRITE},
        {"./link/x.bin", ERR_WRITE},
    };
    // The stored-member writer and a plug-in's own writer, as data and as shortcut texts.
    for (vmx::plugin* p : {tarc, tscr}) {
        // Each name is tried with members written as data and as shortcut texts. Both writers must
        // refuse the same names.
        for (uint8_t flags : {uint8_t{0}, uint8_t{CB_WRITE_SHORTCUTS}}) {
            h.cb()->flags = flags;
            for (const row& r : rows) {
                SCOPED_TRACE(p->info().short_name + ": " + r.name + (flags ? " (shortcut)" : ""));
                const std::vector<test_member> members = {{"first.bin", to_bytes("1")}, {r.name, to_bytes("2")}};
                const std::string archive = p == tarc ? tmp.write("x.tarc", make_tarc(members))
                                                      : tmp.write("x.tscr", make_tscr(members));
                EXPECT_EQ(p->extract_files(archive, 0, out, h.cb()), r.expected);
                EXPECT_TRUE(file_exists(out + "/first.bin"));
                EXPECT_EQ(p->extract_one_file(archive, 0, out, r.name, h.cb()), r.expected);
                // Nothing may ever reach "elsewhere", the target of both links.
                EXPECT_TRUE(list_files(elsewhere).empty());
            }
        }
    }
    // The flags are left at CB_WRITE_SHORTCUTS here, so this file may be a shortcut text; only its
    // existence is checked.
    EXPECT_TRUE(file_exists(out + "/real/ok.bin"));
}

TEST_F(frames, cancelled_extraction_keeps_the_members_written_so_far) {
    std::string archive = tmp.write("x.tarc", make_tarc(three_members()));
    temp_dir out;
    // Cancels at the second report (33 of 100), which comes after the first member is written.
    record_progress(2);
    EXPECT_EQ(tarc->extract_files(archive, 0, out.path(), h.cb()), ERR_CANCELLED);
    EXPECT_EQ(list_files(out.path()), (std::vector<std::string>{"a.bin"}));
    // The cancelled run still closes with 100 of 100 after the cancelling report.
    EXPECT_EQ(log, (progress_log{{0, 100}, {33, 100}, {100, 100}}));
}

TEST_F(frames, one_member_is_found_by_name_in_either_case_unless_case_sensitive) {
    std::string archive = tmp.write("x.tarc", make_tarc(three_members()));
    struct row {
        const char* asked;
        uint8_t flags;
        ERRCODE want;
        const char* contents;
    } rows[] = {
        {"a.bin", 0, ERR_OK, "first member"},
        {"A.BIN", 0, ERR_OK, "first member"},
        {"b.txt", 0, ERR_OK, "second\nmember\n"},
        {"A.BIN", CB_CASE_SENSITIVE, ERR_NO_MEMBER, nullptr},
        {"B.TXT", CB_CASE_SENSITIVE, ERR_OK, "second\nmember\n"},
        {"c.bin", 0, ERR_NO_MEMBER, nullptr},
        {"a.bi", 0, ERR_NO_MEMBER, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.asked) + " flags " + std::to_string(r.flags));
        temp_dir out;
        h.cb()->flags = r.flags;
        record_progress();
        // record_progress only installs the observer, so the log is cleared here for each row.
        log.clear();
        EXPECT_EQ(tarc->extract_one_file(archive, 0, out.path(), r.asked, h.cb()), r.want);
        if (r.contents) {
            // Written under the name asked for, not the stored one.
            EXPECT_EQ(list_files(out.path()), (std::vector<std::string>{r.asked}));
            EXPECT_EQ(read_file(out.file(r.asked)), to_bytes(r.contents));
            EXPECT_EQ(log, (progress_log{{0, 100}, {100, 100}}));
        } else {
            EXPECT_TRUE(list_files(out.path()).empty());
        }
    }
}

TEST_F(frames, corrupt_archive_directory_is_refused_by_every_export) {
    bytes good = make_tarc(three_members());
    auto changed = [&](auto change) {
        bytes b = good;
        change(b);
        return b;
    };
    struct row {
        const char* fault;
        bytes data;
    } rows[] = {
        {"wrong magic", changed([](bytes& b) { b[0] = 'Q'; })},
        {"no members", changed([](bytes& b) { b[4] = 0; })},
        {"name without end", changed([](bytes& b) { std::fill(b.begin() + 8, b.begin() + 72, 'n'); })},
        {"member past the end", changed([](bytes& b) { b.resize(b.size() - 15); })},
        {"directory cut short", changed([](bytes& b) { b.resize(50); })},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.fault);
        std::string archive = tmp.write("bad.tarc", r.data);
        temp_dir out;
        EXPECT_EQ(tarc->is_supported(archive, 0, h.cb()), ERR_NOT_SUPPORTED);
        EXPECT_EQ(tarc->extract_files(archive, 0, out.path(), h.cb()), ERR_NOT_SUPPORTED);
        // Even extracting one member needs the whole directory to pass, so the bad directory
        // refuses it as well.
        EXPECT_EQ(tarc->extract_one_file(archive, 0, out.path(), "a.bin", h.cb()), ERR_NOT_SUPPORTED);
        EXPECT_TRUE(list_files(out.path()).empty());
    }
    temp_dir out;
    EXPECT_EQ(tarc->extract_files(tmp.file("absent.tarc"), 0, out.path(), h.cb()), ERR_OPEN);
}

// ---------------------------------------------------------------------------------------------------------
// Archives with numbered names

TEST_F(frames, numbered_members_get_the_archive_name_and_a_content_extension) {
    // "xx plain" does not start with "BM", and "B" is shorter than the 2 bytes content_extension
    // needs. Only the third member gets ".BMP".
    std::vector<bytes> members = {to_bytes("xx plain"), to_bytes("B"), to_bytes("BM fake bitmap")};
    std::string archive = tmp.write("DATA.TNUM", make_tnum(members));
    temp_dir out;
    ASSERT_EQ(tnum->extract_files(archive, 0, out.path(), h.cb()), ERR_OK);
    // Names are the archive's base name, a dash, and the 1-based index in five digits.
    EXPECT_EQ(list_files(out.path()), (std::vector<std::string>{"DATA-00001", "DATA-00002", "DATA-00003.BMP"}));
    EXPECT_EQ(read_file(out.file("DATA-00003.BMP")), members[2]);
    EXPECT_EQ(read_file(out.file("DATA-00002")), members[1]);
}

TEST_F(frames, numbered_member_names_are_parsed_back_exactly) {
    std::vector<bytes> members = {to_bytes("xx plain"), to_bytes("B"), to_bytes("BM fake bitmap")};
    std::string archive = tmp.write("DATA.TNUM", make_tnum(members));
    struct row {
        const char* asked;
        uint8_t flags;
        ERRCODE want;
        int member;  // 1-based, 0 for none
    } rows[] = {
        {"DATA-00003.BMP", 0, ERR_OK, 3},
        {"data-00003.bmp", 0, ERR_OK, 3},
        {"DATA-00003.BMP", CB_CASE_SENSITIVE, ERR_OK, 3},
        {"data-00003.bmp", CB_CASE_SENSITIVE, ERR_NO_MEMBER, 0},
        {"DATA-00003.bmp", CB_CASE_SENSITIVE, ERR_NO_MEMBER, 0},
        {"DATA-00001", 0, ERR_OK, 1},
        {"DATA-0003.BMP", 0, ERR_NO_MEMBER, 0},
        {"DATA-000003.BMP", 0, ERR_NO_MEMBER, 0},
        {"DATA-00000.BMP", 0, ERR_NO_MEMBER, 0},
        {"X/DATA-00003.BMP", 0, ERR_NO_MEMBER, 0},
        {"DATA-00003", 0, ERR_NO_MEMBER, 0},       // the content says .BMP
        {"DATA-00001.BMP", 0, ERR_NO_MEMBER, 0},   // the content says nothing
        {"DATA-00004", 0, ERR_NO_MEMBER, 0},
        {"DATA_00001", 0, ERR_NO_MEMBER, 0},
        {"DATA-0000a", 0, ERR_NO_MEMBER, 0},
        {"OTHER-00001", 0, ERR_NO_MEMBER, 0},
        {"DATA-00001.TXT", 0, ERR_NO_MEMBER, 0},  // no member's extension
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.asked) + " flags " + std::to_string(r.flags));
        temp_dir out;
        h.cb()->flags = r.flags;
        EXPECT_EQ(tnum->extract_one_file(archive, 0, out.path(), r.asked, h.cb()), r.want);
        if (r.member) {
            EXPECT_EQ(list_files(out.path()), (std::vector<std::string>{r.asked}));
            EXPECT_EQ(read_file(out.file(r.asked)), members[r.member - 1]);
        } else {
            EXPECT_TRUE(list_files(out.path()).empty());
        }
    }
    h.cb()->flags = 0;

    // A name with an extension no member has is refused before the archive is opened; one that a member could
    // have needs the archive.
    const std::string absent = tmp.file("ABSENT.TNUM");
    // extension_possible accepts only an empty extension or ".BMP". ".TXT" and a lone "." are
    // refused before the missing archive is opened, so the answer is ERR_NO_MEMBER, not ERR_OPEN.
    for (const char* asked : {"ABSENT-00001.TXT", "absent-00001.txt", "ABSENT-00001."}) {
        SCOPED_TRACE(asked);
        EXPECT_EQ(tnum->extract_one_file(absent, 0, tmp.path(), asked, h.cb()), ERR_NO_MEMBER);
    }
    h.cb()->flags = CB_CASE_SENSITIVE;
    // With CB_CASE_SENSITIVE, ".bmp" no longer equals ".BMP", so this name is refused before
    // opening too.
    EXPECT_EQ(tnum->extract_one_file(absent, 0, tmp.path(), "ABSENT-00001.bmp", h.cb()), ERR_NO_MEMBER);
    h.cb()->flags = 0;
    for (const char* asked : {"ABSENT-00001.BMP", "absent-00001.bmp", "ABSENT-00001"}) {
        SCOPED_TRACE(asked);
        // These names could belong to a member, so the archive must be opened, and its absence
        // gives ERR_OPEN.
        EXPECT_EQ(tnum->extract_one_file(absent, 0, tmp.path(), asked, h.cb()), ERR_OPEN);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Shortcuts

// The five lines of a shortcut text and what follows them.
struct shortcut_text {
    std::vector<std::string> lines;
    std::string tail;
};

// Takes up to five LF-terminated lines; anything after the fifth LF is the tail. Example:
// "A\nB\nC\nD\nE\nK\n144" gives five lines and the tail "K\n144". A last line without its LF stays
// in the tail, with fewer than five lines.
shortcut_text parse_shortcut(const bytes& data) {
    shortcut_text t;
    std::string s = to_string(data);
    size_t pos = 0;
    for (int i = 0; i < 5; i++) {
        size_t end = s.find('\n', pos);
        if (end == std::string::npos) break;
        t.lines.push_back(s.substr(pos, end - pos));
        pos = end + 1;
    }
    // pos never passes the end, since it is set just past a found LF. std::min keeps substr within
    // range regardless.
    t.tail = s.substr(std::min(pos, s.size()));
    return t;
}

TEST_F(frames, stored_member_shortcut_opens_as_a_window_into_the_archive) {
    tpic_fields fields = sample_tpic(6, 5);
    bytes pic = make_tpic(fields);
    std::string archive = tmp.write("x.tarc", make_tarc({{"first.bin", to_bytes("abc")}, {"pic.tpic", pic}}));
    temp_dir out;
    // The flag is set only for this extraction and cleared at once, so the reads below see an
    // ordinary record.
    h.cb()->flags = CB_WRITE_SHORTCUTS;
    ASSERT_EQ(tarc->extract_files(archive, 0, out.path(), h.cb()), ERR_OK);
    h.cb()->flags = 0;

    shortcut_text t = parse_shortcut(read_file(out.file("pic.tpic")));
    ASSERT_EQ(t.lines.size(), 5u);
    EXPECT_EQ(t.lines[0], "Vexilmora Archive Shortcut 2");
    EXPECT_EQ(t.lines[1], archive);
    // The header is 8 bytes and each tarc entry 72, so two entries end at 152. The first member
    // "abc" takes 3 more, so the picture starts at byte 155.
    EXPECT_EQ(t.lines[2], std::to_string(8 + 2 * 72 + 3));
    EXPECT_EQ(t.lines[3], std::to_string(pic.size()));
    EXPECT_EQ(t.lines[4], "tarc");
    // tarc writes no tail after the five lines.
    EXPECT_EQ(t.tail, "");

    EXPECT_EQ(tpic->is_supported(out.file("pic.tpic"), 0, h.cb()), ERR_OK);
    expect_same_image(decode_tpic(out.file("pic.tpic"), h.cb()), expected_image(fields));
    // The picture plug-in reads the shortcut as a window into the archive, with or without a
    // callback record.
    expect_same_image(decode_tpic(out.file("pic.tpic"), nullptr), expected_image(fields));
}

TEST_F(frames, scrambled_member_shortcut_is_decoded_through_the_host_reader) {
    tpic_fields fields = sample_tpic(6, 5);
    fields.keyed = true;
    fields.transparent = 2;
    bytes pic = make_tpic(fields);
    std::string archive =
        tmp.write("x.tscr", make_tscr({{"other", to_bytes("zz"), 7}, {"pic.tpic", pic, 0x90}}));

    // Data first: the plug-in's own writer unscrambles.
    temp_dir data_out;
    ASSERT_EQ(tscr->extract_files(archive, 0, data_out.path(), h.cb()), ERR_OK);
    EXPECT_EQ(read_file(data_out.file("pic.tpic")), pic);

    temp_dir out;
    h.cb()->flags = CB_WRITE_SHORTCUTS;
    ASSERT_EQ(tscr->extract_files(archive, 0, out.path(), h.cb()), ERR_OK);
    h.cb()->flags = 0;
    const std::string shortcut = out.file("pic.tpic");
    shortcut_text t = parse_shortcut(read_file(shortcut));
    ASSERT_EQ(t.lines.size(), 5u);
    EXPECT_EQ(t.lines[1], archive);
    // tscr entries are 76 bytes, so the data starts at 8 + 152 = 160, and the picture after "zz"
    // at 162.
    EXPECT_EQ(t.lines[2], std::to_string(8 + 2 * 76 + 2));
    EXPECT_EQ(t.lines[3], std::to_string(pic.size()));
    EXPECT_EQ(t.lines[4], "tscr");
    // The key 0x90 is 144 in decimal, written by write_member as "K\n" followed by the number.
    EXPECT_EQ(t.tail, "K\n144");

    EXPECT_EQ(tpic->is_supported(shortcut, 0, h.cb()), ERR_OK);
    expect_same_image(decode_tpic(shortcut, h.cb()), expected_image(fields));

    // What the reader is handed: the shortcut's lines and its tail.
    struct call {
        std::string archive, tag, tail;
        int offset, size;
    };
    // The reader hook is a plain function pointer, so a static vector keeps the calls. The hook
    // forwards each one to the host's own reader.
    static std::vector<call> calls;
    calls.clear();
    h.cb()->shortcut_reader = [](const char* a, int offset, int size, const char* tag, const void* tail,
                                 int tail_length, const _callbackinfo* cb, void** data, int* data_size) {
        calls.push_back({a, tag, std::string((const char*)tail, (size_t)tail_length), offset, size});
        return vmx::host::shortcut_reader_callback(a, offset, size, tag, tail, tail_length, cb, data, data_size);
    };
    expect_same_image(decode_tpic(shortcut, h.cb()), expected_image(fields));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].archive, archive);
    EXPECT_EQ(calls[0].tag, "tscr");
    EXPECT_EQ(calls[0].tail, "K\n144");
    EXPECT_EQ(calls[0].offset, 8 + 2 * 76 + 2);
    EXPECT_EQ(calls[0].size, (int)pic.size());

    // Without a reader the stored, scrambled bytes are read, which are no picture.
    h.cb()->shortcut_reader = nullptr;
    // With no reader, the shortcut's stored, still scrambled bytes fail the magic check, with or
    // without a callback record.
    EXPECT_EQ(tpic->is_supported(shortcut, 0, h.cb()), ERR_NOT_SUPPORTED);
    EXPECT_EQ(tpic->is_supported(shortcut, 0, nullptr), ERR_NOT_SUPPORTED);
}

TEST_F(frames, shortcut_with_an_unknown_tag_or_bad_tail_falls_back_to_the_stored_bytes) {
    tpic_fields fields = sample_tpic(2, 2);
    std::string archive = tmp.write("x.tscr", make_tscr({{"pic.tpic", make_tpic(fields), 0x21}}));
    // One 76-byte entry follows the 8-byte header, so the only member starts at byte 84.
    const uint32_t offset = 8 + 76;
    const size_t size = make_tpic(fields).size();
    auto shortcut = [&](const std::string& tag, const std::string& tail) {
        std::string text = "Vexilmora Archive Shortcut 2\n" + archive + "\n" + std::to_string(offset) + "\n" +
                           std::to_string(size) + "\n" + tag + "\n" + tail;
        return tmp.write("s.tpic", to_bytes(text));
    };
    // Key 0x21 is 33. The host reader unscrambles with it, so the check sees a picture.
    EXPECT_EQ(tpic->is_supported(shortcut("tscr", "K\n33"), 0, h.cb()), ERR_OK);
    // parse_tail accepts digits ending at a LF only when that LF is the tail's last character.
    EXPECT_EQ(tpic->is_supported(shortcut("tscr", "K\n33\n"), 0, h.cb()), ERR_OK);
    for (const char* tag : {"nosuch", "tarc", "TSCR", ""}) {
        SCOPED_TRACE(tag);
        // Tags are compared exactly, so "TSCR" fails; tarc has no ExtractShortcut. Each case falls
        // back to the scrambled stored bytes.
        EXPECT_EQ(tpic->is_supported(shortcut(tag, "K\n33"), 0, h.cb()), ERR_NOT_SUPPORTED);
    }
    // Refused tails: key 0 and 256 fall outside 1..255, "X" is not "K", text follows the LF, no
    // digits follow, or the LF is missing.
    for (const char* tail : {"K\n0", "K\n256", "X\n33", "K\n33\nmore", "K\n", "K33"}) {
        SCOPED_TRACE(tail);
        EXPECT_EQ(tpic->is_supported(shortcut("tscr", tail), 0, h.cb()), ERR_NOT_SUPPORTED);
    }
}

TEST_F(frames, extract_shortcut_answers_its_own_tails_only) {
    bytes member = to_bytes("scrambled member bytes");
    std::string archive = tmp.write("x.tscr", make_tscr({{"m", member, 0x44}}));
    std::vector<uint8_t> out;
    // Key 0x44 is 68. ExtractShortcut opens the window at offset 84 and unscrambles it back to the
    // original member.
    ASSERT_EQ(tscr->extract_shortcut(archive, 8 + 76, (int)member.size(), "K\n68", h.cb(), &out), ERR_OK);
    EXPECT_EQ(out, member);
    ASSERT_EQ(tscr->extract_shortcut(archive, 8 + 76, (int)member.size(), "K\n68", nullptr, &out), ERR_OK);
    EXPECT_EQ(out, member);
    // An empty tail fails the length check, 300 passes 255, and "6x" has a non-digit. Each gives
    // ERR_BAD_SHORTCUT before the archive is opened.
    for (const char* tail : {"", "K\n0", "K\n300", "J\n68", "K\n6x"}) {
        SCOPED_TRACE(tail);
        EXPECT_EQ(tscr->extract_shortcut(archive, 8 + 76, (int)member.size(), tail, h.cb(), &out), ERR_BAD_SHORTCUT);
    }
    // A valid tail passes the parse, and only then does opening the absent archive fail with
    // ERR_OPEN.
    EXPECT_EQ(tscr->extract_shortcut(tmp.file("absent"), 8 + 76, 4, "K\n68", h.cb(), &out), ERR_OPEN);
    // tarc exports no ExtractShortcut, so the wrapper answers ERR_NOT_SUPPORTED.
    EXPECT_EQ(tarc->extract_shortcut(archive, 8 + 76, 4, "K\n68", h.cb(), &out), ERR_NOT_SUPPORTED);
}

TEST_F(frames, host_reader_declines_what_it_cannot_serve) {
    bytes member = to_bytes("abc");
    std::string archive = tmp.write("x.tscr", make_tscr({{"m", member, 0x44}}));
    void* data = reinterpret_cast<void*>(0x5555);
    int size = -3;
    auto reader = vmx::host::shortcut_reader_callback;
    // Offset 84 is the single member's data. "nosuch" matches no plug-in and tarc has no
    // ExtractShortcut, so the reader declines both with 0.
    EXPECT_EQ(reader(archive.c_str(), 84, 3, "nosuch", "K\n68", 4, h.cb(), &data, &size), 0);
    EXPECT_EQ(reader(archive.c_str(), 84, 3, "tarc", "K\n68", 4, h.cb(), &data, &size), 0);
    EXPECT_EQ(reader(archive.c_str(), 84, 3, "tscr", "K\n0", 3, h.cb(), &data, &size), 0);
    // A record that no session owns gets no service.
    _callbackinfo foreign = *h.cb();
    EXPECT_EQ(reader(archive.c_str(), 84, 3, "tscr", "K\n68", 4, &foreign, &data, &size), 0);
    // Every decline leaves both outputs as they were preset.
    EXPECT_EQ(data, reinterpret_cast<void*>(0x5555));
    EXPECT_EQ(size, -3);

    ASSERT_EQ(reader(archive.c_str(), 84, 3, "tscr", "K\n68", 4, h.cb(), &data, &size), 1);
    ASSERT_EQ(size, 3);
    EXPECT_EQ(memcmp(data, "abc", 3), 0);
    // The returned block belongs to the caller and is released with free.
    free(data);
}

}  // namespace

// The picture plug-in built once per frame option: each decodes the same picture, and differs from the plain
// frame only where its option says.
TEST_F(frames, picture_frame_options_change_only_what_they_name) {
    // A 6 x 5 picture with 12 palette entries, shared by all option builds.
    tpic_fields fields = sample_tpic(6, 5, 12);
    std::string good = tmp.write("good.tpic", make_tpic(fields));
    std::string empty = tmp.write("empty.tpic", {});
    bytes short_data = make_tpic(fields);
    short_data.pop_back();
    // One byte short makes the check's size test fail, which gives ERR_CORRUPT in the plain build.
    std::string corrupt = tmp.write("short.tpic", short_data);
    struct row {
        const char* plugin;
        ERRCODE empty_check, empty_decode, corrupt_check, corrupt_decode;
    } rows[] = {
        {"tpic-test", ERR_OPEN, ERR_OPEN, ERR_CORRUPT, ERR_CORRUPT},
        {"tpic-openfailurenotsupported-test", ERR_NOT_SUPPORTED, ERR_OPEN, ERR_CORRUPT, ERR_CORRUPT},
        {"tpic-checkfailurenotsupported-test", ERR_OPEN, ERR_OPEN, ERR_CORRUPT, ERR_NOT_SUPPORTED},
        {"tpic-checkfillsinfo-test", ERR_OPEN, ERR_OPEN, ERR_CORRUPT, ERR_CORRUPT},
        {"tpic-checkbeforealloc-test", ERR_OPEN, ERR_OPEN, ERR_CORRUPT, ERR_CORRUPT},
        {"tpic-singlehook-test", ERR_OPEN, ERR_OPEN, ERR_CORRUPT, ERR_CORRUPT},
        {"tpic-decodewithreporter-test", ERR_OPEN, ERR_OPEN, ERR_CORRUPT, ERR_CORRUPT},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.plugin);
        std::string error;
        // The plain build lies in the plug-in directory; each option build lies in its "options"
        // subdirectory.
        std::string dir = std::string(VMX_TEST_PLUGIN_DIR) + (r.plugin == std::string("tpic-test") ? "" : "/options");
        vmx::plugin* p = h.load(dir + "/" + r.plugin + ".vmx", &error);
        ASSERT_NE(p, nullptr) << error;
        vmx::picture pic;
        EXPECT_EQ(p->is_supported(good, 0, h.cb()), ERR_OK);
        ASSERT_EQ(p->get_picture(good, 0, h.cb(), &pic), ERR_OK);
        vmx::image img;
        ASSERT_TRUE(vmx::picture_to_image(pic, &img, &error)) << error;
        expect_same_image(img, expected_image(fields));
        // Every build must fill the record alike, whether the check or the fill hook writes it.
        EXPECT_EQ(pic.info()->header.biXPelsPerMeter, 1);
        EXPECT_EQ(pic.info()->transparent[3], 0xFF);

        vmx::picture none;
        EXPECT_EQ(p->is_supported(empty, 0, h.cb()), r.empty_check);
        EXPECT_EQ(p->get_picture(empty, 0, h.cb(), &none), r.empty_decode);
        EXPECT_EQ(p->is_supported(corrupt, 0, h.cb()), r.corrupt_check);
        EXPECT_EQ(p->get_picture(corrupt, 0, h.cb(), &none), r.corrupt_decode);
        // No failing decode may leave a record in the wrapper's picture.
        EXPECT_EQ(none.info(), nullptr);
    }

    // The frame's own reporter counts in per cent, in steps of at least 5, and ends at 100.
    std::string error;
    vmx::plugin* reporter = h.load(std::string(VMX_TEST_PLUGIN_DIR) + "/options/tpic-decodewithreporter-test.vmx", &error);
    ASSERT_NE(reporter, nullptr) << error;
    record_progress();
    vmx::picture pic;
    ASSERT_EQ(reporter->get_picture(good, 0, h.cb(), &pic), ERR_OK);
    // The frame's reporter is updated with y x 100 / 5 for rows 0..4, giving 0, 20, 40, 60 and 80.
    // The closing report with y = 5 gives 100.
    EXPECT_EQ(log, (progress_log{{0, 100}, {20, 100}, {40, 100}, {60, 100}, {80, 100}, {100, 100}}));
}

// What the tests of one archive plug-in share: the plug-in under test, its ExtractShortcut with tables of cases,
// a picture read through a viewer's plug-in, and the damage sweep (every shorter cut of a valid archive and
// bytes flipped at every step).
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>

#include "archive_test_util.h"

class archive_plugin_test : public archive_test {
protected:
    // Loads the plug-in under test into p.
    void use_plugin(const std::string& name) {
        p = plugin(name);
        ASSERT_TRUE(p);
    }

    ERRCODE shortcut(const std::string& file, uint32_t offset, uint32_t size, const std::string& tail, bytes* out) {
        return p->extract_shortcut(file, (int)offset, (int)size, tail, host.cb(), out);
    }

    // One call of ExtractShortcut and what it must answer.
    struct shortcut_case {
        const char* what;
        uint32_t offset, size;
        std::string tail;
        ERRCODE expected;
    };
    // Each case on file; those that succeed must hand out `content`.
    void expect_shortcuts(const std::string& file, const std::vector<shortcut_case>& cases, const bytes& content) {
        for (const shortcut_case& c : cases) {
            SCOPED_TRACE(c.what);
            bytes out;
            EXPECT_EQ(shortcut(file, c.offset, c.size, c.tail, &out), c.expected);
            if (c.expected == ERR_OK) {
                EXPECT_EQ(out, content);
            }
        }
    }

    // An archive and how the plug-in must judge it.
    struct archive_case {
        const char* what;
        bytes archive;
        ERRCODE expected;
    };
    // IsSupported answers each case as given, and ExtractFiles refuses the refused ones alike.
    void expect_judged(const std::string& name, const std::vector<archive_case>& cases) {
        for (const archive_case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string file = dir.write(name, c.archive);
            EXPECT_EQ(p->is_supported(file, 0, host.cb()), c.expected);
            if (c.expected != ERR_OK) {
                EXPECT_EQ(extract_all(p, file).result, c.expected);
            }
        }
    }

    // A viewer's picture plug-in reads `file` (an extracted member or its shortcut) as the picture `original`
    // holds. Nothing is checked when that plug-in is not built, and the test says so.
    void expect_reader_sees(const std::string& reader, const std::string& file, const bytes& original) {
        if (!built_or_skipped(reader)) return;
        vmx::plugin* r = plugin(reader);
        ASSERT_TRUE(r);
        const uint8_t flags = host.cb()->flags;
        host.cb()->flags = 0;
        vmx::picture seen, want;
        EXPECT_EQ(r->get_picture(file, 0, host.cb(), &seen), ERR_OK) << file;
        EXPECT_EQ(r->get_picture(dir.write("original-" + std::to_string(++originals), original), 0, host.cb(), &want),
                  ERR_OK);
        host.cb()->flags = flags;
        if (seen.info() && want.info()) expect_same_picture(seen, want);
    }

    // Each damaged copy of `valid` (every step-th cut and byte, BOUNDS_MASKS): IsSupported, ExtractFiles
    // and ExtractFiles writing shortcuts answer one of `allowed` (IsSupported may also answer ERR_OPEN for an empty
    // file); `also` runs on each damaged file for checks of the plug-in's own. In
    // the end nothing lies in the scratch directory but the output directories and the files named in `keep`.
    void sweep(vmx::plugin* p, const bytes& valid, const std::string& name, std::initializer_list<ERRCODE> allowed,
               size_t step = 1, const std::function<void(const std::string&)>& also = nullptr,
               std::initializer_list<std::string> keep = {}) {
        const std::vector<ERRCODE> ok(allowed);
        const auto is_allowed = [&](ERRCODE r) { return std::find(ok.begin(), ok.end(), r) != ok.end(); };
        const uint8_t saved_flags = host.cb()->flags;
        const auto run = [&](const bytes& damaged, const std::string& what) {
            SCOPED_TRACE(what);
            const std::string file = dir.write(name, damaged);
            const ERRCODE r = p->is_supported(file, 0, host.cb());
            EXPECT_TRUE(is_allowed(r) || (damaged.empty() && r == ERR_OPEN)) << r;
            for (uint8_t flags : {(uint8_t)0, (uint8_t)CB_WRITE_SHORTCUTS}) {
                host.cb()->flags = flags;
                const extraction e = extract_all(p, file);
                EXPECT_TRUE(is_allowed(e.result)) << e.result;
                std::filesystem::remove_all(e.out_dir);
            }
            host.cb()->flags = saved_flags;
            if (also) also(file);
        };
        archive_damage how;
        how.cut_step = how.flip_step = step;
        how.masks = BOUNDS_MASKS;
        sweep_damaged_archive(valid, how, run);
        for (const std::string& f : list_files(dir.path())) {
            const bool kept = f == name || std::find(keep.begin(), keep.end(), f) != keep.end();
            EXPECT_TRUE(f.rfind("out", 0) == 0 || f.rfind("original-", 0) == 0 || kept) << f;
        }
    }

    vmx::plugin* p = nullptr;
    int originals = 0;
};

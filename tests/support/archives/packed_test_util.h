// Checks shared by the tests of the archives with packed members: shortcut texts read back through the plug-in's
// ExtractShortcut, and the truncation and byte-flip sweep.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <set>

#include "archive_test_util.h"

// The fields of a shortcut text; false when the text is not one.
struct shortcut_fields {
    std::string archive, tag, tail;
    uint64_t offset = 0, size = 0;
};

inline bool parse_shortcut(const bytes& text, shortcut_fields* out) {
    std::string s = text_of(text);
    const std::string magic = "Vexilmora Archive Shortcut 2\n";
    if (s.compare(0, magic.size(), magic) != 0) return false;
    size_t at = magic.size();
    std::string lines[4];
    for (std::string& line : lines) {
        const size_t lf = s.find('\n', at);
        if (lf == std::string::npos) return false;
        line = s.substr(at, lf - at);
        at = lf + 1;
    }
    out->archive = lines[0];
    out->offset = std::stoull(lines[1]);
    out->size = std::stoull(lines[2]);
    out->tag = lines[3];
    out->tail = s.substr(at);
    return true;
}

// b with the little-endian field of `width` bytes (1, 2 or 4) at `at` set to v.
inline bytes patched(const bytes& b, size_t at, int width, uint32_t v) {
    bytes x = b;
    if (width == 4) {
        set_u32(x, at, v);
    } else if (width == 2) {
        set_u16(x, at, v);
    } else {
        x.at(at) = (uint8_t)v;
    }
    return x;
}

// One archive of a table of directory rules: what IsSupported and a data extraction answer, and what is written.
struct rule_row {
    const char* what;
    bytes archive;
    ERRCODE expected;
    std::map<std::string, bytes> files;
};

// One tail handed to ExtractShortcut with a window, and its answer.
struct tail_row {
    std::string tail;
    ERRCODE expected;
};

class packed_archive_test : public archive_test {
protected:
    // The archive holds "SAME" with `first`, then "same" with `second`: ExtractOneFile takes the first member of
    // the name asked for, case-insensitively unless the host asks otherwise.
    void check_first_of_name(vmx::plugin* p, const std::string& archive, const bytes& first, const bytes& second) {
        const uint8_t flags = host.cb()->flags;
        EXPECT_EQ(extract_one(p, archive, "same").files, (std::map<std::string, bytes>{{"same", first}}));
        host.cb()->flags = CB_CASE_SENSITIVE;
        EXPECT_EQ(extract_one(p, archive, "same").files, (std::map<std::string, bytes>{{"same", second}}));
        EXPECT_EQ(extract_one(p, archive, "Same").result, ERR_NO_MEMBER);
        EXPECT_TRUE(extract_one(p, archive, "Same").files.empty());
        host.cb()->flags = flags;
    }

    // Each tail over the same window; those answered ERR_OK give `member`.
    void check_tails(vmx::plugin* p, const std::string& archive, uint32_t offset, uint32_t size,
                     const std::vector<tail_row>& rows, const bytes& member) {
        for (const tail_row& r : rows) {
            SCOPED_TRACE(r.tail);
            bytes out;
            EXPECT_EQ(p->extract_shortcut(archive, (int)offset, (int)size, r.tail, host.cb(), &out), r.expected);
            if (r.expected == ERR_OK) {
                EXPECT_EQ(out, member);
            }
        }
    }

    // Writes every member of the archive as a shortcut text and reads each back: a text with a tail through the
    // plug-in's ExtractShortcut, one without as the window of the archive it names. Each must give the member's
    // bytes in `want` (by name). The tails, by member name.
    std::map<std::string, std::string> read_back_shortcuts(vmx::plugin* p, const std::string& archive,
                                                           const std::map<std::string, bytes>& want,
                                                           int offset = 0) {
        const uint8_t flags = host.cb()->flags;
        host.cb()->flags = (uint8_t)(flags | CB_WRITE_SHORTCUTS);
        extraction e = extract_all(p, archive, offset);
        host.cb()->flags = flags;
        EXPECT_EQ(e.result, ERR_OK);
        std::map<std::string, std::string> tails;
        std::set<std::string> names;
        for (const auto& [name, text] : e.files) {
            SCOPED_TRACE(name);
            names.insert(name);
            shortcut_fields f;
            if (!parse_shortcut(text, &f)) {
                ADD_FAILURE() << "not a shortcut text";
                continue;
            }
            EXPECT_EQ(f.archive, archive);
            EXPECT_EQ(f.tag, p->info().short_name);
            tails[name] = f.tail;
            const auto w = want.find(name);
            if (w == want.end()) continue;
            bytes got;
            if (f.tail.empty()) {
                const bytes whole = read_file(archive);
                if (f.offset + f.size > whole.size()) {
                    ADD_FAILURE() << "the window passes the end of the archive";
                    continue;
                }
                got.assign(whole.begin() + (long)f.offset, whole.begin() + (long)(f.offset + f.size));
            } else {
                EXPECT_EQ(p->extract_shortcut(archive, (int)f.offset, (int)f.size, f.tail, host.cb(), &got), ERR_OK);
            }
            EXPECT_EQ(got, w->second);
        }
        std::set<std::string> want_names;
        for (const auto& m : want) want_names.insert(m.first);
        EXPECT_EQ(names, want_names);
        return tails;
    }

    // Every cut of the archive (every `step` bytes) and every `step`-th byte changed four ways: IsSupported, a data
    // extraction, a shortcut extraction and the read-back of each shortcut written must each answer one of
    // `allowed` (ERR_OK among them), and nothing may be written outside the output directories.
    void sweep(vmx::plugin* p, const bytes& good, std::initializer_list<ERRCODE> allowed, size_t step = 1) {
        const std::set<ERRCODE> ok(allowed);
        const uint8_t flags = host.cb()->flags;
        const std::set<std::string> before = files_outside_outputs();
        auto run = [&](const bytes& input, const std::string& what) {
            const std::string file = dir.write("SWEEP.ARC", input);
            ERRCODE r = p->is_supported(file, 0, host.cb());
            EXPECT_TRUE(ok.count(r) || r == ERR_OPEN) << what << ": IsSupported " << r;
            host.cb()->flags = flags;
            r = extract_all(p, file).result;
            EXPECT_TRUE(ok.count(r)) << what << ": ExtractFiles " << r;
            host.cb()->flags = (uint8_t)(flags | CB_WRITE_SHORTCUTS);
            extraction e = extract_all(p, file);
            EXPECT_TRUE(ok.count(e.result)) << what << ": shortcuts " << e.result;
            host.cb()->flags = flags;
            for (const auto& [name, text] : e.files) {
                shortcut_fields f;
                if (!parse_shortcut(text, &f) || f.tail.empty()) continue;
                bytes out;
                r = p->extract_shortcut(file, (int)f.offset, (int)f.size, f.tail, host.cb(), &out);
                EXPECT_TRUE(ok.count(r) || r == ERR_CORRUPT) << what << ": ExtractShortcut " << name << " " << r;
            }
        };
        archive_damage how;
        how.cut_step = how.flip_step = step;
        how.masks = BOUNDS_AND_MIDDLE_BIT_MASKS;
        sweep_damaged_archive(good, how, run);
        host.cb()->flags = flags;
        std::set<std::string> after = files_outside_outputs();
        after.erase("SWEEP.ARC");
        EXPECT_EQ(after, before);
    }

    std::set<std::string> files_outside_outputs() {
        std::set<std::string> out;
        for (const std::string& f : list_files(dir.path()))
            if (f.rfind("out", 0) != 0) out.insert(f);
        return out;
    }
};

// The fixture of one plug-in's tests: p is the plug-in, loaded before each test.
class one_plugin_test : public packed_archive_test {
protected:
    explicit one_plugin_test(const char* deliverable) : deliverable_(deliverable) {}
    void SetUp() override {
        p = plugin(deliverable_);
        ASSERT_TRUE(p);
    }
    vmx::plugin* p = nullptr;

private:
    const char* deliverable_;
};

// Running archive plug-ins through the reference host on archives the tests build, and checking what they
// write.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "archive_member.h"
#include "bytestream.h"
#include "plugin_runner.h"
#include "test_files.h"
#include "vmxhost.h"

// Overwrites bytes of an archive in place.
inline void set_u8(bytes& b, size_t at, uint32_t v) { b.at(at) = (uint8_t)v; }
inline void set_str(bytes& b, size_t at, const std::string& s) {
    for (size_t i = 0; i < s.size(); i++) b.at(at + i) = (uint8_t)s[i];
}

// A copy of b with the u32 at `at` set to v.
inline bytes set32(bytes b, size_t at, uint32_t v) {
    set_u32(b, at, v);
    return b;
}

inline bytes text_bytes(const std::string& s) { return bytes(s.begin(), s.end()); }
inline std::string text_of(const bytes& b) { return std::string(b.begin(), b.end()); }

// Every file below dir with its bytes.
inline std::map<std::string, bytes> files_below(const std::string& dir) {
    std::map<std::string, bytes> out;
    for (const std::string& f : list_files(dir)) out[f] = read_file(dir + "/" + f);
    return out;
}

// The sample files the build made (build/samples/<plug-in>/), by plug-in, of the plug-ins whose names end in
// `kind` ("-arc", "-pic", "-multi"; "" for all): the files each reads and those it reads beside them.
inline std::map<std::string, std::vector<std::string>> sample_files(const std::string& kind = "") {
    std::map<std::string, std::vector<std::string>> samples;
    for (const std::string& path : list_files(VMX_SAMPLE_DIR)) {
        const size_t slash = path.find('/');
        const std::string plugin = path.substr(0, slash);
        if (slash != std::string::npos && plugin.size() > kind.size() &&
            plugin.compare(plugin.size() - kind.size(), kind.size(), kind) == 0)
            samples[plugin].push_back(path.substr(slash + 1));
    }
    return samples;
}

inline std::map<std::string, bytes> as_files(const archive_members& members) {
    std::map<std::string, bytes> out;
    for (const archive_member& m : members) out[m.name] = m.data;
    return out;
}

inline std::string shortcut_text(const std::string& archive, uint64_t offset, uint64_t size, const std::string& tag,
                                 const std::string& tail = "") {
    return "Vexilmora Archive Shortcut 2\n" + archive + "\n" + std::to_string(offset) + "\n" + std::to_string(size) +
           "\n" + tag + "\n" + tail;
}

// Two pictures handed out by plug-ins are the same: header, palette and every pixel byte.
inline void expect_same_picture(const vmx::picture& a, const vmx::picture& b) {
    ASSERT_TRUE(a.info() && b.info() && a.bits() && b.bits());
    EXPECT_EQ(0, memcmp(a.info(), b.info(), sizeof(_pixelinfo)));
    const BITMAPINFOHEADER& h = a.info()->header;
    const size_t stride = ((size_t)h.biWidth * h.biBitCount + 31) / 32 * 4;
    EXPECT_EQ(0, memcmp(a.bits(), b.bits(), stride * (size_t)h.biHeight));
}

// A host over the build's plug-in directory, and a scratch directory per test.
class archive_test : public ::testing::Test {
protected:
    vmx::plugin* plugin(const std::string& name) {
        std::string error;
        vmx::plugin* p = host.load(plugin_path(name), &error);
        EXPECT_TRUE(p) << name << ": " << error;
        return p;
    }
    static std::string plugin_path(const std::string& name) { return std::string(VMX_PLUGIN_DIR) + "/" + name + ".vmx"; }
    static bool plugin_built(const std::string& name) { return file_exists(plugin_path(name)); }
    // Whether the build made plug-in `name`. When it did not, the running test is reported as skipped, saying
    // which; what it checks without that plug-in is still checked.
    static bool built_or_skipped(const std::string& name) {
        if (plugin_built(name)) return true;
        [&] { GTEST_SKIP() << name << " is not built"; }();
        return false;
    }

    // A fresh, empty output directory (with its trailing separator).
    std::string new_out_dir() {
        std::string d = dir.file("out" + std::to_string(++outs));
        EXPECT_TRUE(mkdir_p(d));
        return d + "/";
    }
    static bool mkdir_p(const std::string& d) { return mkdir(d.c_str(), 0777) == 0; }

    // Extracts every member into a new directory; the result code and what was written.
    struct extraction {
        ERRCODE result;
        std::string out_dir;
        std::map<std::string, bytes> files;
    };
    extraction extract_all(vmx::plugin* p, const std::string& archive, int offset = 0) {
        extraction e;
        e.out_dir = new_out_dir();
        e.result = p->extract_files(archive, offset, e.out_dir, host.cb());
        e.files = files_below(e.out_dir);
        return e;
    }
    extraction extract_one(vmx::plugin* p, const std::string& archive, const std::string& member, int offset = 0) {
        extraction e;
        e.out_dir = new_out_dir();
        e.result = p->extract_one_file(archive, offset, e.out_dir, member, host.cb());
        e.files = files_below(e.out_dir);
        return e;
    }

    // Rows of {what, archive, expected[, files]}: IsSupported and a whole extraction of each archive (written as
    // `name`) both answer `expected`; the extraction writes exactly `files` when the rows name them, and a refused
    // archive writes nothing.
    template <class Rows>
    void expect_verdicts(vmx::plugin* p, const std::string& name, const Rows& rows) {
        for (const auto& r : rows) {
            SCOPED_TRACE(r.what);
            const std::string file = dir.write(name, r.archive);
            EXPECT_EQ(p->is_supported(file, 0, host.cb()), r.expected);
            extraction e = extract_all(p, file);
            EXPECT_EQ(e.result, r.expected);
            if constexpr (requires { r.files; }) {
                EXPECT_EQ(e.files, r.files);
            } else if (r.expected != ERR_OK) {
                EXPECT_TRUE(e.files.empty());
            }
        }
    }

    // Rows of {asked, flags, expected[, content]}: ExtractOneFile of each name under the callback flags answers
    // `expected` and writes one file when it succeeds (holding `content` when the rows name it), none otherwise.
    // The flags are 0 again afterwards.
    template <class Rows>
    void expect_lookups(vmx::plugin* p, const std::string& archive, const Rows& rows) {
        for (const auto& r : rows) {
            SCOPED_TRACE(r.asked);
            host.cb()->flags = r.flags;
            extraction e = extract_one(p, archive, r.asked);
            EXPECT_EQ(e.result, r.expected);
            EXPECT_EQ(e.files.size(), r.expected == ERR_OK ? 1u : 0u);
            if constexpr (requires { r.content; }) {
                if (r.expected == ERR_OK && !e.files.empty()) {
                    EXPECT_EQ(text_of(e.files.begin()->second), r.content);
                }
            }
        }
        host.cb()->flags = 0;
    }

    // Extracted as a shortcut, member `name` is the text of its window (`offset`, `size`, the plug-in's `tag`),
    // through which `reader` reads the same picture as `want`.
    void expect_shortcut_reads_as(vmx::plugin* p, const std::string& archive, const std::string& name, uint64_t offset,
                                  uint64_t size, const std::string& tag, vmx::plugin* reader, const vmx::picture& want) {
        host.cb()->flags = CB_WRITE_SHORTCUTS;
        extraction links = extract_one(p, archive, name);
        host.cb()->flags = 0;
        EXPECT_EQ(links.result, ERR_OK);
        EXPECT_EQ(text_of(links.files[name]), shortcut_text(archive, offset, size, tag));
        vmx::picture through_shortcut;
        ASSERT_EQ(reader->get_picture(links.out_dir + name, 0, host.cb(), &through_shortcut), ERR_OK);
        expect_same_picture(through_shortcut, want);
    }

    // The bytes a viewer reads through the file at path: the stream resolves a shortcut text as any plug-in's
    // does, with the host's reader for a text with a tail; any other file reads as it is.
    bytes read_through_shortcut(const std::string& path) {
        bytestream s(host.cb());
        if (!s.open_file_resolve(path.c_str(), GENERIC_READ, OPEN_EXISTING, 0, WHOLE_FILE)) return {};
        bytes b(s.size());
        b.resize(s.read(b.data(), (uint32_t)b.size()));
        s.close();
        return b;
    }

    // What the damaged copies of an archive may answer: IsSupported of a cut (not asked when empty), and a whole
    // extraction of a cut and of a copy with a byte changed.
    struct damage_answers {
        std::vector<ERRCODE> cut_check;
        std::vector<ERRCODE> cut_extraction;
        std::vector<ERRCODE> changed_extraction;
    };
    // Each damaged copy of `valid`, written as CUT or FLIP with `extension`, answers as `allowed` says, never
    // crashes.
    void expect_damage_answers(vmx::plugin* p, const bytes& valid, const std::string& extension,
                               const archive_damage& how, const damage_answers& allowed) {
        const auto among = [](ERRCODE r, const std::vector<ERRCODE>& codes) {
            return std::find(codes.begin(), codes.end(), r) != codes.end();
        };
        sweep_damaged_archive(valid, how, [&](const bytes& damaged, const std::string& what) {
            SCOPED_TRACE(what);
            const bool cut = damaged.size() < valid.size();
            const std::string file = dir.write((cut ? "CUT" : "FLIP") + extension, damaged);
            if (cut && !allowed.cut_check.empty()) {
                const ERRCODE r = p->is_supported(file, 0, host.cb());
                EXPECT_TRUE(among(r, allowed.cut_check)) << r;
            }
            const ERRCODE x = extract_all(p, file).result;
            EXPECT_TRUE(among(x, cut ? allowed.cut_extraction : allowed.changed_extraction)) << x;
        });
    }

    // `valid` cut at every `cut_step`-th length, and with each of its first `flips` bytes changed in turn: each
    // whole extraction answers ERR_OK or refuses the archive (a cut may also leave nothing to open).
    void expect_damage_gives_a_code(vmx::plugin* p, const bytes& valid, const std::string& extension,
                                    size_t cut_step = 3, size_t flips = SIZE_MAX) {
        archive_damage how;
        how.cut_step = cut_step;
        how.flip_end = flips;
        expect_damage_answers(p, valid, extension, how,
                              {{}, {ERR_OK, ERR_NOT_SUPPORTED, ERR_OPEN}, {ERR_OK, ERR_NOT_SUPPORTED}});
    }

    vmx::host host{{VMX_PLUGIN_DIR}};
    temp_dir dir;
    int outs = 0;
};


// The damage sweep of archive plug-ins: every shorter cut of a valid archive and bytes flipped at every step.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>

#include "archive_test_util.h"

class archive_sweep_test : public archive_test {
protected:
    // IsSupported, ExtractFiles and ExtractFiles writing shortcuts answer one of `allowed` (IsSupported may also
    // answer ERR_OPEN for an empty file); `also` runs on each damaged file for checks of the plug-in's own. In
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
        for (size_t n = 0; n < valid.size(); n += step)
            run(bytes(valid.begin(), valid.begin() + (long)n), "cut to " + std::to_string(n));
        for (size_t i = 0; i < valid.size(); i += step) {
            for (uint8_t mask : {0x01, 0x80, 0xFF}) {
                bytes b = valid;
                b[i] ^= mask;
                run(b, "byte " + std::to_string(i) + " ^ " + std::to_string(mask));
            }
        }
        for (const std::string& f : list_files(dir.path())) {
            const bool kept = f == name || std::find(keep.begin(), keep.end(), f) != keep.end();
            EXPECT_TRUE(f.rfind("out", 0) == 0 || kept) << f;
        }
    }
};

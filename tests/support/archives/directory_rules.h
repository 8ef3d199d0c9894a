// The directory rules of an archive format as a table: one row per case, run through IsSupported and
// ExtractFiles, with the files written on success; and the small edits the rows make to a valid archive.
#pragma once

#include "archive_test_util.h"

struct row {
    const char* what;
    bytes archive;
    ERRCODE expected;
    std::map<std::string, bytes> files;  // what ExtractFiles writes on ERR_OK
};

class directory_rules : public archive_test {
protected:
    void run(const char* plugin_name, const std::vector<row>& rows) {
        vmx::plugin* p = plugin(plugin_name);
        ASSERT_TRUE(p);
        for (const row& r : rows) {
            SCOPED_TRACE(r.what);
            const std::string archive = dir.write("rules.arc", r.archive);
            EXPECT_EQ(p->is_supported(archive, 0, host.cb()), r.expected);
            extraction e = extract_all(p, archive);
            EXPECT_EQ(e.result, r.expected);
            EXPECT_EQ(e.files, r.files);
        }
    }
};

template <class F>
inline bytes patched(bytes b, F patch) {
    patch(b);
    return b;
}

inline bytes with_byte_appended(bytes b) {
    b.push_back(0);
    return b;
}

inline bytes cut(bytes b, size_t n) {
    b.resize(b.size() - n);
    return b;
}

constexpr ERRCODE NO = ERR_NOT_SUPPORTED;

// What the tests of these archives share beyond archive_plugin_test: members asked for by name, and small
// edits of archive bytes.
#pragma once

#include "archive_plugin_test.h"

// A copy of b with the text s written at `at` (set32 sets a u32 the same way).
inline bytes set_text(bytes b, size_t at, const std::string& s) {
    set_str(b, at, s);
    return b;
}
// head followed by `fill` bytes up to size.
inline bytes filled(const std::string& head, size_t size, uint8_t fill = '.') {
    bytes b = text_bytes(head);
    b.resize(size, fill);
    return b;
}

class assorted_archive_test : public archive_plugin_test {
protected:
    // One ExtractOneFile call: the name asked for, the host's flags, the answer.
    struct lookup_case {
        const char* asked;
        unsigned flags;
        ERRCODE expected;
    };
    // Each case on archive: a member found is written alone (and, when want is given, holds it); nothing is
    // written otherwise.
    void expect_lookups(const std::string& archive, const std::vector<lookup_case>& cases,
                        const bytes* want = nullptr) {
        const uint8_t saved = host.cb()->flags;
        for (const lookup_case& c : cases) {
            SCOPED_TRACE(c.asked);
            host.cb()->flags = (uint8_t)c.flags;
            const extraction e = extract_one(p, archive, c.asked);
            EXPECT_EQ(e.result, c.expected);
            EXPECT_EQ(e.files.size(), c.expected == ERR_OK ? 1u : 0u);
            if (c.expected == ERR_OK && want && !e.files.empty()) {
                EXPECT_EQ(e.files.begin()->second, *want);
            }
        }
        host.cb()->flags = saved;
    }
};

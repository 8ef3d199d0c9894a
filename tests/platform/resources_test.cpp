// LoadStringA of the Win32 subset layer, with a resource string defined here as a plug-in's generated file
// defines it.
#include <cstring>

#include <gtest/gtest.h>

#include "win32_layer.h"

extern "C" const char* platform_resource_string(UINT id) {
    return id == 1024 ? "DEC5/NOUSEMACBIN/1/tcg/*.TCG" : nullptr;
}

TEST(platform_resources, load_string) {
    const char* info = "DEC5/NOUSEMACBIN/1/tcg/*.TCG";
    char buf[64];
    EXPECT_EQ(LoadStringA(nullptr, 1024, buf, sizeof buf), static_cast<int>(strlen(info)));
    EXPECT_STREQ(buf, info);

    // Cut to size - 1 characters and a NUL.
    memset(buf, 'z', sizeof buf);
    EXPECT_EQ(LoadStringA(nullptr, 1024, buf, 5), 4);
    EXPECT_STREQ(buf, "DEC5");
    EXPECT_EQ(buf[5], 'z');
    EXPECT_EQ(LoadStringA(nullptr, 1024, buf, 1), 0);
    EXPECT_STREQ(buf, "");

    // Size 0 or no buffer: nothing copied, nothing touched.
    buf[0] = 'q';
    EXPECT_EQ(LoadStringA(nullptr, 1024, buf, 0), 0);
    EXPECT_EQ(buf[0], 'q');
    EXPECT_EQ(LoadStringA(nullptr, 1024, nullptr, 10), 0);

    // A missing string.
    EXPECT_EQ(LoadStringA(nullptr, 1025, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
}

// The Win32 subset layer in an executable that defines neither a dialog driver nor resource strings.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "win32_layer.h"

namespace {
int g_calls = 0;
INT_PTR CALLBACK counting_proc(HWND, UINT, WPARAM, LPARAM) {
    ++g_calls;
    return 0;
}
}  // namespace

TEST(platform_no_driver, dialog_cannot_be_created) {
    ASSERT_EQ(dlsym(RTLD_DEFAULT, VEXILMORA_DIALOG_DRIVER_SYMBOL), nullptr);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, counting_proc, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(g_calls, 0);
}

TEST(platform_no_driver, no_resource_strings) {
    char buf[16] = "unchanged";
    EXPECT_EQ(LoadStringA(nullptr, 1024, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
}

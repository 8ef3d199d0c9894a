// A stand-in plug-in for the tests: a shared module with its own hidden static copy of the layer, a generated-
// style resource string and a settings dialog on the pattern of the configurable plug-in. platform_tests loads
// it with dlopen to check that the layer inside a module finds the executable's dialog driver.
#include "win32_layer.h"

extern "C" const char* platform_resource_string(UINT id) {
    return id == 1024 ? "ARC5/NOUSEMACBIN/3/leafpak2/*.PAK" : nullptr;
}

static int g_choice;

static INT_PTR CALLBACK settings_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        if (g_choice >= 0 && g_choice <= 2) CheckDlgButton(dialog, 1000 + g_choice, BST_CHECKED);
        return 1;
    }
    if (message == WM_COMMAND) {
        switch (wparam) {
        case 1: EndDialog(dialog, 1); return 1;
        case 2: EndDialog(dialog, 0); return 1;
        case 1000:
        case 1001:
        case 1002: g_choice = static_cast<int>(wparam) - 1000; return 1;
        }
    }
    return 0;
}

extern "C" __attribute__((visibility("default"))) int module_configure(int initial, int* chosen) {
    g_choice = initial;
    INT_PTR r = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, settings_proc, 0);
    *chosen = g_choice;
    return static_cast<int>(r);
}

extern "C" __attribute__((visibility("default"))) int module_info(char* buffer, int size) {
    return LoadStringA(nullptr, 1024, buffer, size);
}

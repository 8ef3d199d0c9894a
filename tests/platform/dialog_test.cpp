// The headless dialog of the Win32 subset layer, driven by a driver that this executable exports (the layer
// finds it with dlsym(RTLD_DEFAULT, "vexilmora_dialog_driver"); the executable is linked with ENABLE_EXPORTS).
#include <dlfcn.h>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "win32_layer.h"

// Path of the plug-in module that from_inside_a_loaded_module opens with dlopen.
extern const char platform_plugin_module[];  // module_path.cpp

namespace {

// Each test installs its own lambda here before calling DialogBoxParamA, and the exported driver
// passes it the live dialog handle and the procedure to click through; SetUp and TearDown reset
// it, so a lambda capturing a finished test's locals never runs.
std::function<void(HWND, DLGPROC)> g_drive;  // what the driver does in the running test
// Counted even when g_drive is empty, so tests can show the layer called the driver once, or not
// at all when the dialog ended during WM_INITDIALOG or had no procedure.
int g_driver_calls = 0;

// One message as settings_proc received it, kept in arrival order so tests can check what the
// layer delivered and what it withheld.
struct message {
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
};

// A dialog procedure on the pattern of the settings dialog: three radio buttons 1000-1002 and OK/Cancel.
int g_choice = 0;
// When set, settings_proc swallows both WM_CLOSE and IDCANCEL, so nothing the layer sends can end
// the dialog; this is how the -1 result is reached.
bool g_refuse_close = false;
// Every message reaches this log before settings_proc acts on it, including ones it ignores and
// returns 0 for.
std::vector<message> g_messages;
// Lets a test compare the handle the procedure saw with the one the driver was given.
HWND g_seen_dialog = nullptr;

// WM_INITDIALOG checks radio button 1000 + g_choice (g_choice 1 checks 1001), OK ends the dialog
// with 1 and Cancel with 0, and a radio click stores its id minus 1000 in g_choice; handled
// messages return 1, all others 0.
INT_PTR CALLBACK settings_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
    g_messages.push_back({msg, wparam, lparam});
    g_seen_dialog = dialog;
    if (msg == WM_INITDIALOG) {
        if (g_choice >= 0 && g_choice <= 2) CheckDlgButton(dialog, 1000 + g_choice, BST_CHECKED);
        return 1;
    }
    // Claiming WM_CLOSE without calling EndDialog leaves the dialog open.
    if (msg == WM_CLOSE && g_refuse_close) return 1;
    if (msg == WM_COMMAND) {
        // Checked before the switch so IDCANCEL never reaches its EndDialog case.
        if (g_refuse_close && wparam == IDCANCEL) return 1;
        switch (wparam) {
        case IDOK: EndDialog(dialog, 1); return 1;
        case IDCANCEL: EndDialog(dialog, 0); return 1;
        case 1000:
        case 1001:
        case 1002: g_choice = static_cast<int>(wparam) - 1000; return 1;
        }
    }
    return 0;
}

class platform_dialog : public ::testing::Test {
protected:
    void SetUp() override {
        g_drive = nullptr;
        g_driver_calls = 0;
        g_choice = 0;
        g_refuse_close = false;
        g_messages.clear();
        g_seen_dialog = nullptr;
    }
    void TearDown() override { g_drive = nullptr; }
};

}  // namespace

// C linkage and default visibility keep the name unmangled and exported, so the layer's dlsym
// lookup finds it, also from a module loaded with RTLD_LOCAL.
extern "C" __attribute__((visibility("default"))) void vexilmora_dialog_driver(HWND dialog, DLGPROC proc) {
    ++g_driver_calls;
    if (g_drive) g_drive(dialog, proc);
}

TEST_F(platform_dialog, init_then_clicks_then_ok) {
    g_choice = 1;
    HWND driven = nullptr;
    g_drive = [&](HWND dialog, DLGPROC proc) {
        driven = dialog;
        // The procedure's CheckDlgButton during WM_INITDIALOG is kept.
        EXPECT_EQ(IsDlgButtonChecked(dialog, 1001), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 1000), BST_UNCHECKED);
        EXPECT_EQ(proc(dialog, WM_COMMAND, 1002, 0), 1);
        EXPECT_EQ(proc(dialog, WM_COMMAND, IDOK, 0), 1);
    };
    // The init parameter 0x1234 must arrive unchanged as WM_INITDIALOG's lparam, which the checks
    // below confirm.
    INT_PTR r = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, settings_proc, 0x1234);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g_choice, 2);
    EXPECT_EQ(g_driver_calls, 1);
    EXPECT_EQ(driven, g_seen_dialog);
    // Exactly three: WM_INITDIALOG, the click on 1002 and OK; no WM_CLOSE follows because OK
    // already ended the dialog.
    ASSERT_EQ(g_messages.size(), 3u);
    EXPECT_EQ(g_messages[0].msg, WM_INITDIALOG);
    EXPECT_EQ(g_messages[0].wparam, 0u);
    EXPECT_EQ(g_messages[0].lparam, 0x1234);
    EXPECT_EQ(g_messages[1].msg, WM_COMMAND);
    EXPECT_EQ(LOWORD(g_messages[1].wparam), 1002);
    // The dialog is gone after the call.
    EXPECT_FALSE(EndDialog(driven, 5));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(IsDlgButtonChecked(driven, 1001), BST_UNCHECKED);
}

// A driver in another module learns the checked buttons from the layer's forwarder; the procedure never sees
// the question.
TEST_F(platform_dialog, the_driver_asks_which_buttons_are_checked) {
    g_choice = 2;
    std::vector<INT_PTR> checked;
    g_drive = [&](HWND dialog, DLGPROC proc) {
        CheckDlgButton(dialog, 7, BST_CHECKED);
        CheckDlgButton(dialog, 1000, BST_INDETERMINATE);
        // Asks for the first checked id at or above wparam, starting at 0 and restarting one above
        // each answer until -1; button 7 has no case in settings_proc yet is reported, the
        // indeterminate 1000 is not, and 1002 was checked by WM_INITDIALOG with g_choice 2.
        for (INT_PTR id = proc(dialog, VEXILMORA_DM_NEXT_CHECKED, 0, 0); id >= 0;
             id = proc(dialog, VEXILMORA_DM_NEXT_CHECKED, (WPARAM)id + 1, 0))
            checked.push_back(id);
        // Above the last checked id, and for wparam -1, which is the largest unsigned value, the
        // answer is -1.
        EXPECT_EQ(proc(dialog, VEXILMORA_DM_NEXT_CHECKED, 1003, 0), -1);
        EXPECT_EQ(proc(dialog, VEXILMORA_DM_NEXT_CHECKED, (WPARAM)-1, 0), -1);
        proc(dialog, WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, settings_proc, 0), 1);
    EXPECT_EQ(checked, (std::vector<INT_PTR>{7, 1002}));
    ASSERT_EQ(g_messages.size(), 2u);  // WM_INITDIALOG and the OK click
}

TEST_F(platform_dialog, cancel) {
    g_drive = [](HWND dialog, DLGPROC proc) {
        proc(dialog, WM_COMMAND, 1000, 0);
        proc(dialog, WM_COMMAND, IDCANCEL, 0);
    };
    // A radio click before Cancel does not change the result: Cancel still ends with 0.
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, settings_proc, 0), 0);
}

TEST_F(platform_dialog, nothing_is_delivered_after_end_dialog) {
    g_choice = 1;
    g_drive = [](HWND dialog, DLGPROC proc) {
        proc(dialog, WM_COMMAND, IDOK, 0);
        // After OK the forwarder returns 0 without calling settings_proc, so g_choice keeps 1 and
        // only two messages are logged.
        EXPECT_EQ(proc(dialog, WM_COMMAND, 1002, 0), 0);
        EXPECT_EQ(proc(dialog, WM_COMMAND, IDCANCEL, 0), 0);
    };
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, settings_proc, 0), 1);
    EXPECT_EQ(g_choice, 1);
    EXPECT_EQ(g_messages.size(), 2u);
}

TEST_F(platform_dialog, end_during_init_skips_the_driver) {
    auto proc = [](HWND dialog, UINT msg, WPARAM, LPARAM lparam) -> INT_PTR {
        // Ending during WM_INITDIALOG with lparam 42 makes DialogBoxParamA return 42 before any
        // driver runs.
        if (msg == WM_INITDIALOG) EndDialog(dialog, lparam);
        return 1;
    };
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, proc, 42), 42);
    EXPECT_EQ(g_driver_calls, 0);
}

TEST_F(platform_dialog, a_driver_that_leaves_the_dialog_open_closes_it) {
    // The driver returns with the dialog open; settings_proc ignores the layer's WM_CLOSE with 0,
    // so the layer follows with IDCANCEL, which ends it with 0, giving four logged messages.
    g_drive = [](HWND dialog, DLGPROC proc) { proc(dialog, WM_COMMAND, 1002, 0); };
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, settings_proc, 0), 0);
    EXPECT_EQ(g_choice, 2);
    ASSERT_EQ(g_messages.size(), 4u);
    EXPECT_EQ(g_messages[2].msg, WM_CLOSE);
    EXPECT_EQ(g_messages[3].msg, WM_COMMAND);
    EXPECT_EQ(g_messages[3].wparam, static_cast<WPARAM>(IDCANCEL));

    // A procedure that never ends its dialog: -1.
    g_refuse_close = true;
    // With no driver and every close refused, the layer gives up, returning -1 with
    // ERROR_CANCELLED.
    g_drive = nullptr;
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, settings_proc, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANCELLED));
}

TEST_F(platform_dialog, button_states) {
    g_drive = [](HWND dialog, DLGPROC proc) {
        // Button states are stored per dialog for any id; 7 has no case in settings_proc.
        EXPECT_TRUE(CheckDlgButton(dialog, 7, BST_INDETERMINATE));
        EXPECT_EQ(IsDlgButtonChecked(dialog, 7), BST_INDETERMINATE);
        EXPECT_TRUE(CheckDlgButton(dialog, 7, BST_UNCHECKED));
        EXPECT_EQ(IsDlgButtonChecked(dialog, 7), BST_UNCHECKED);
        proc(dialog, WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, settings_proc, 0), 1);
    int not_a_dialog = 0;
    // An address that is no dialog handle: setting fails, querying answers unchecked, and
    // EndDialog on null fails.
    EXPECT_FALSE(CheckDlgButton(&not_a_dialog, 1, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(&not_a_dialog, 1), BST_UNCHECKED);
    EXPECT_FALSE(EndDialog(nullptr, 0));
}

TEST_F(platform_dialog, no_procedure) {
    // Without a procedure the call fails with -1 before the driver is reached.
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, nullptr, 0), -1);
    EXPECT_EQ(g_driver_calls, 0);
}

// The layer inside a module (each plug-in carries its own hidden copy) finds the driver this executable exports.
TEST_F(platform_dialog, from_inside_a_loaded_module) {
    // RTLD_LOCAL keeps the module's symbols out of global lookup, while the module's own layer
    // still finds the driver this executable exports.
    void* module = dlopen(platform_plugin_module, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto configure = reinterpret_cast<int (*)(int, int*)>(dlsym(module, "module_configure"));
    auto info = reinterpret_cast<int (*)(char*, int)>(dlsym(module, "module_info"));
    ASSERT_NE(configure, nullptr);
    ASSERT_NE(info, nullptr);
    // Only the module's own exports are visible: no layer function, no resource hook.
    EXPECT_EQ(dlsym(module, "DialogBoxParamA"), nullptr);
    EXPECT_EQ(dlsym(module, "CreateFileA"), nullptr);
    EXPECT_EQ(dlsym(module, "platform_resource_string"), nullptr);

    g_drive = [](HWND dialog, DLGPROC proc) {
        proc(dialog, WM_COMMAND, 1001, 0);
        proc(dialog, WM_COMMAND, IDOK, 0);
        proc(dialog, WM_COMMAND, 1002, 0);  // after EndDialog: not delivered
    };
    int chosen = -1;
    // The 1 in chosen matches the click on 1001 rather than the 1002 sent after OK.
    EXPECT_EQ(configure(2, &chosen), 1);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(g_driver_calls, 1);

    g_drive = [](HWND dialog, DLGPROC proc) { proc(dialog, WM_COMMAND, IDCANCEL, 0); };
    // A Cancel-only driver makes the module's configure return 0.
    EXPECT_EQ(configure(0, &chosen), 0);

    // The module's LoadStringA returns the module's string, not this executable's.
    char buf[64];
    // 33 is the length of the expected string, which must come from the module's own resources.
    EXPECT_EQ(info(buf, sizeof buf), 33);
    EXPECT_STREQ(buf, "ARC5/NOUSEMACBIN/3/leafpak2/*.PAK");
    dlclose(module);
}

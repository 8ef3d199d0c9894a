// The ExpandMode settings dialog and its key.
#include "leaf_settings.h"

#include "leaf_tiles.h"

namespace {

constexpr int DIALOG_ID = 101;
constexpr int MODE_BUTTON = 1000;  // radio buttons 1000, 1001 and 1002 choose modes 0, 1 and 2

// The dialog's choice while Configure runs it.
int g_choice = 0;

// The key is only opened, never created, so the value is silently dropped unless
// create_expand_mode_key has made it.
void write_expand_mode(int value) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, EXPAND_MODE_KEY, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    const DWORD v = (DWORD)value;
    RegSetValueExA(key, "ExpandMode", 0, REG_DWORD, (const BYTE*)&v, sizeof(v));
    RegCloseKey(key);
}

}  // namespace

// Each level is opened or created in turn under the current user, and every handle is closed
// innermost first, whether or not the next step succeeded.
void create_expand_mode_key() {
    HKEY software = nullptr, maker = nullptr, plugin = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ | KEY_WRITE, &software) != ERROR_SUCCESS) return;
    if (RegCreateKeyExA(software, "Tessaroon", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &maker, nullptr) ==
        ERROR_SUCCESS) {
        if (RegCreateKeyExA(maker, "leafpak2-arc", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &plugin, nullptr) ==
            ERROR_SUCCESS)
            RegCloseKey(plugin);
        RegCloseKey(maker);
    }
    RegCloseKey(software);
}

INT_PTR CALLBACK expand_mode_dialog(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_INITDIALOG) {
        // read_expand_mode yields 0..2, so one button starts checked. Any other value would leave
        // all three unchecked.
        if (g_choice >= 0 && g_choice <= 2) CheckDlgButton(dialog, MODE_BUTTON + g_choice, BST_CHECKED);
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    // The whole wparam is compared, so a button matches only when the notification code in its
    // high word is BN_CLICKED (0).
    switch (wparam) {
    case IDOK: EndDialog(dialog, 1); return 1;
    case IDCANCEL: EndDialog(dialog, 0); return 1;
    case MODE_BUTTON:
    case MODE_BUTTON + 1:
    // The choice changes as soon as a button is clicked, but it is stored only when the dialog
    // ends with OK.
    case MODE_BUTTON + 2: g_choice = (int)(wparam - MODE_BUTTON); return 1;
    default: return 0;
    }
}

int configure_expand_mode(HWND parent, int request) {
    if (request != 1) return -1;
    // g_choice must hold the stored mode before the dialog opens, because WM_INITDIALOG checks its
    // button from it.
    read_expand_mode(&g_choice);
    const INT_PTR r =
        DialogBoxParamA((HINSTANCE)g_module, MAKEINTRESOURCEA(DIALOG_ID), parent, expand_mode_dialog, 0);
    // DialogBoxParamA gives -1 when the dialog cannot be made. Cancel (0) keeps the stored mode.
    if (r < 0) return ERR_DIALOG;
    if (r > 0) write_expand_mode(g_choice);
    return 0;
}

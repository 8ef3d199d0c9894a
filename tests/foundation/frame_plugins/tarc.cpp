// Test-only archive plug-in "tarc": members with stored names, written by WriteOneFile; also a settings
// dialog so the host's headless dialog driver can be tried.
//
//   0  "TARC"
//   4  u32le count 1..10000
//   8  count entries of 72 bytes: name[64] (NUL-terminated, taken as stored, even "../x" or "/x": the
//      frame's output-path check must refuse those), u32le offset and u32le size within the archive window
//
// Failures: wrong magic, a count out of range, an entry out of the window or without NUL -> ERR_NOT_SUPPORTED.
#include "frames.h"

namespace {

struct tarc_entry {
    char name[65];
    uint32_t offset;
    uint32_t size;
};

struct tarc_format {
    using entry_type = tarc_entry;

    static ERRCODE read_index(bytestream& s, tarc_entry** entries, uint32_t* count) {
        BYTE head[8];
        if (s.read(head, 8) != 8 || memcmp(head, "TARC", 4) != 0) return ERR_NOT_SUPPORTED;
        uint32_t n = head[4] | head[5] << 8 | head[6] << 16 | (uint32_t)head[7] << 24;
        if (n == 0 || n > 10000) return ERR_NOT_SUPPORTED;
        auto* list = (tarc_entry*)heap_alloc_array(n, sizeof(tarc_entry));
        if (!list) return ERR_NO_MEMORY;
        for (uint32_t i = 0; i < n; i++) {
            tarc_entry& e = list[i];
            if (s.read(e.name, 64) != 64 || !memchr(e.name, 0, 64)) {
                heap_free(list);
                return ERR_NOT_SUPPORTED;
            }
            e.offset = s.read_u32le();
            e.size = s.read_u32le();
            if (s.error() || !range_fits(e.offset, e.size, s.size())) {
                heap_free(list);
                return ERR_NOT_SUPPORTED;
            }
        }
        *entries = list;
        *count = n;
        return ERR_OK;
    }
};

// The settings: control 1000 to 1002 pick a choice, 1 is OK and 2 Cancel; OK stores the choice.
int g_choice = 0;

INT_PTR dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_INITDIALOG) return 1;
    if (message != WM_COMMAND) return 0;
    if (wparam == IDOK) return EndDialog(dialog, 1), 1;
    if (wparam == IDCANCEL) return EndDialog(dialog, 0), 1;
    if (wparam >= 1000 && wparam <= 1002) return g_choice = (int)(wparam - 1000), 1;
    return 0;
}

}  // namespace

VMX_ARCHIVE_EXPORTS(tarc_format)

extern "C" VMX_EXPORT int Configure(HWND parent, int request) {
    if (request != 1) return -1;
    g_choice = 0;
    INT_PTR r = DialogBoxParamA((HINSTANCE)g_module, MAKEINTRESOURCEA(101), parent, dialog_proc, 0);
    if (r < 0) return ERR_DIALOG;
    if (r == 0) return 0;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VexilmoraTest\\tarc-test", 0, nullptr, 0, KEY_WRITE, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
        DWORD value = (DWORD)g_choice;
        RegSetValueExA(key, "Choice", 0, REG_DWORD, (const BYTE*)&value, sizeof value);
        RegCloseKey(key);
    }
    return 0;
}

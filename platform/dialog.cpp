// User32 stand-ins for the one modal dialog, run headless: there is no window system. DialogBoxParamA sends
// WM_INITDIALOG and then lets a driver (the host's settings command or a test, found by dlsym) send button
// clicks; see win32_layer.h for the driver contract.
#include <dlfcn.h>

#include <map>
#include <mutex>
#include <new>
#include <unordered_set>

#include "win32_layer.h"

namespace {

struct dialog_record {
    DLGPROC proc;
    bool ended = false;
    INT_PTR result = 0;
    std::map<int, UINT> buttons;  // CheckDlgButton state per control id
};

// Dialogs alive in this copy of the layer; HWND is the record's address.
std::mutex g_dialog_mutex;
std::unordered_set<dialog_record*>& live_dialogs() {
    static std::unordered_set<dialog_record*> set;
    return set;
}

// The record of a live dialog, or null. A dialog procedure runs on the thread of its DialogBoxParamA call and
// the record lives until that call returns, so the record may be used after the lock is dropped.
dialog_record* find_dialog(HWND dialog) {
    std::lock_guard<std::mutex> lock(g_dialog_mutex);
    auto* rec = static_cast<dialog_record*>(dialog);
    return live_dialogs().count(rec) ? rec : nullptr;
}

// Delivers a message to the dialog's procedure unless the dialog has ended (as a destroyed window receives
// nothing); 0 for an unknown or ended dialog.
INT_PTR deliver(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    dialog_record* rec = find_dialog(dialog);
    if (!rec || rec->ended) return 0;
    return rec->proc(dialog, message, wparam, lparam);
}

// The lowest control id at or above first whose button is checked, or -1.
INT_PTR next_checked(HWND dialog, WPARAM first) {
    dialog_record* rec = find_dialog(dialog);
    if (!rec || first > (WPARAM)INT32_MAX) return -1;
    for (auto it = rec->buttons.lower_bound(static_cast<int>(first)); it != rec->buttons.end(); ++it)
        if (it->second == BST_CHECKED) return it->first;
    return -1;
}

// The DLGPROC handed to the driver: the layer's forwarder, which answers the layer's own question itself.
INT_PTR CALLBACK driver_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == VEXILMORA_DM_NEXT_CHECKED) return next_checked(dialog, wparam);
    return deliver(dialog, message, wparam, lparam);
}

}  // namespace

// DialogBoxParamA: runs a modal dialog headless and returns what EndDialog was given. -1 when it cannot be
// created: no driver registered (ERROR_NOT_SUPPORTED), no procedure (ERROR_INVALID_PARAMETER), no memory.
// The template, instance and parent are not used.
extern "C" INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR template_name, HWND parent, DLGPROC proc,
                                   LPARAM init) {
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto driver = reinterpret_cast<vexilmora_dialog_driver_fn>(dlsym(RTLD_DEFAULT, VEXILMORA_DIALOG_DRIVER_SYMBOL));
    if (!driver) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return -1;
    }
    dialog_record* rec = new (std::nothrow) dialog_record;
    if (!rec) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    rec->proc = proc;
    {
        std::lock_guard<std::mutex> lock(g_dialog_mutex);
        live_dialogs().insert(rec);
    }
    HWND dialog = static_cast<HWND>(rec);

    // WM_INITDIALOG: wParam would be the control that gets the focus; headless there is none.
    deliver(dialog, WM_INITDIALOG, 0, init);
    if (!rec->ended) driver(dialog, &driver_proc);
    // The driver left the dialog open: close it as the close box does (WM_CLOSE, which the default dialog
    // handling turns into WM_COMMAND IDCANCEL).
    if (!rec->ended && !deliver(dialog, WM_CLOSE, 0, 0) && !rec->ended)
        deliver(dialog, WM_COMMAND, static_cast<WPARAM>(IDCANCEL), 0);

    bool ended = rec->ended;
    INT_PTR result = rec->result;
    {
        std::lock_guard<std::mutex> lock(g_dialog_mutex);
        live_dialogs().erase(rec);
    }
    delete rec;
    if (!ended) {
        SetLastError(ERROR_CANCELLED);
        return -1;
    }
    return result;
}

// EndDialog: records the result and ends the dialog; no message reaches its procedure afterwards.
// ERROR_INVALID_WINDOW_HANDLE for a window that is no live dialog.
extern "C" BOOL EndDialog(HWND dialog, INT_PTR result) {
    dialog_record* rec = find_dialog(dialog);
    if (!rec) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    rec->ended = true;
    rec->result = result;
    return TRUE;
}

// CheckDlgButton: stores BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE for the control. Without a template
// every control id exists; radio groups are not tracked (the dialog procedure checks what it wants).
extern "C" BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    dialog_record* rec = find_dialog(dialog);
    if (!rec) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    rec->buttons[id] = check;
    return TRUE;
}

// IsDlgButtonChecked: the state stored by CheckDlgButton; BST_UNCHECKED for a control never set or a window
// that is no live dialog.
extern "C" UINT IsDlgButtonChecked(HWND dialog, int id) {
    dialog_record* rec = find_dialog(dialog);
    if (!rec) return BST_UNCHECKED;
    auto it = rec->buttons.find(id);
    return it == rec->buttons.end() ? BST_UNCHECKED : it->second;
}

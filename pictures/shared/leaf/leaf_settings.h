// The settings dialog of the Leaf archive plug-in: it chooses the "ExpandMode" that read_expand_mode
// (leaf_tiles.h) reads, with three radio buttons (1000, 1001 and 1002 for modes 0, 1 and 2) in dialog 101 of
// the plug-in's resources, and stores it under the plug-in's settings key.
#pragma once

#include "plugin_api.h"

// Makes the setting's key, so that the dialog can store its value there; every failure is ignored.
void create_expand_mode_key();

// The dialog procedure: OK and Cancel end the dialog with 1 and 0, a radio button makes its mode the choice.
INT_PTR CALLBACK expand_mode_dialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Configure: request 1 shows the dialog, starting from the stored mode, and stores the choice when it ends with
// OK (0); -1 for any other request, ERR_DIALOG when the dialog cannot be shown.
int configure_expand_mode(HWND parent, int request);

// A 32-bit DLL exports the procedure as "_DlgWndProc@16", through the plug-in's .def file.
#if defined(_WIN32) && !defined(_WIN64)
#define VMX_DIALOG_PROC_EXPORT
#else
#define VMX_DIALOG_PROC_EXPORT VMX_EXPORT
#endif

// The settings exports, Configure and DlgWndProc, in one line; the key is made before the information export
// answers.
#define VMX_EXPAND_MODE_SETTINGS_EXPORTS                                                                   \
    namespace {                                                                                            \
    const bool expand_mode_key_on_info = (g_before_info = create_expand_mode_key, true);                   \
    }                                                                                                      \
    extern "C" VMX_DIALOG_PROC_EXPORT INT_PTR CALLBACK DlgWndProc(HWND dialog, UINT message, WPARAM wparam,  \
                                                                 LPARAM lparam) {                        \
        return expand_mode_dialog(dialog, message, wparam, lparam);                                        \
    }                                                                                                      \
    extern "C" VMX_EXPORT int Configure(HWND parent, int request) { return configure_expand_mode(parent, request); }

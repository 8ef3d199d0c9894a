// What every plug-in carries: the load-time entry, its information export and the host callback helpers.
#include "plugin_api.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

HMODULE g_module = nullptr;
void (*g_before_info)() = nullptr;

static BOOL dll_entry(HINSTANCE instance, DWORD reason) {
    if (reason == DLL_PROCESS_ATTACH) g_module = (HMODULE)instance;
    return TRUE;
}

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) { return dll_entry(instance, reason); }
#else
// The shared object's load-time constructor stands in for the DLL entry; the module handle is its load base.
__attribute__((constructor)) static void load_entry() {
    Dl_info info;
    if (dladdr((void*)&load_entry, &info)) dll_entry((HINSTANCE)info.dli_fbase, DLL_PROCESS_ATTACH);
}
#endif

extern "C" VMX_EXPORT int GetVexilmoraPluginInfo(char* info_buffer, int info_buffer_size) {
    if (g_before_info) g_before_info();
    return LoadStringA((HINSTANCE)g_module, 1024, info_buffer, info_buffer_size);
}

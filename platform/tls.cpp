// Kernel32 stand-ins for thread-local storage slots: POSIX thread keys, which a module loaded at run time may take
// and give back as it likes (a thread_local variable of its own would take room in the loader's static reserve).
#include <pthread.h>

#include "win32_layer.h"

static_assert(sizeof(pthread_key_t) <= sizeof(DWORD), "a slot index holds a thread key");

// TlsAlloc: a new key, its value null on every thread; TLS_OUT_OF_INDEXES when none is left.
extern "C" DWORD TlsAlloc(void) {
    pthread_key_t key;
    if (pthread_key_create(&key, nullptr) != 0 || (DWORD)key == TLS_OUT_OF_INDEXES) return TLS_OUT_OF_INDEXES;
    return (DWORD)key;
}

// TlsFree: deletes the key; FALSE with ERROR_INVALID_PARAMETER for one not taken.
extern "C" BOOL TlsFree(DWORD index) {
    if (pthread_key_delete((pthread_key_t)index) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

// TlsGetValue: the thread's value, null when it set none; the last error becomes ERROR_SUCCESS, as in Windows,
// so that a null value can be told from a failure.
extern "C" LPVOID TlsGetValue(DWORD index) {
    SetLastError(ERROR_SUCCESS);
    return pthread_getspecific((pthread_key_t)index);
}

// TlsSetValue: FALSE with ERROR_INVALID_PARAMETER for a key not taken.
extern "C" BOOL TlsSetValue(DWORD index, LPVOID value) {
    if (pthread_setspecific((pthread_key_t)index, value) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

// WriteOneFile: the member writer of archives whose members are stored as they are.
#include "bytestream.h"
#include "shortcut.h"

extern "C" VMX_EXPORT ERRCODE WriteOneFile(bytestream* src, int offset, int member_size, const char* out_path,
                                           const _callbackinfo* cb, bool with_progress, bool force_data) {
    cb = callbackinfo_or_empty(cb);
    // Offsets and sizes are unsigned so that members past 2 GiB keep their place.
    uint32_t member_offset = (uint32_t)offset, length = (uint32_t)member_size;
    if (!force_data && (cb->flags & CB_WRITE_SHORTCUTS))
        return write_member_shortcut(out_path, src->name(), (uint32_t)src->base_offset() + member_offset, length, cb,
                                     with_progress, nullptr, 0);
    return write_member_data(*src, member_offset, length, out_path, cb, with_progress);
}

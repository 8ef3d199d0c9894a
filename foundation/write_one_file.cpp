// WriteOneFile: the member writer of archives whose members are stored as they are.
#include "bytestream.h"
#include "shortcut.h"

ERRCODE write_stored_member(bytestream& src, uint32_t offset, uint32_t member_size, const char* out_dir,
                            const char* member_name, const _callbackinfo* cb, bool with_progress, bool force_data) {
    if (!force_data && writes_shortcut(src, cb))
        return write_member_shortcut(src, offset, member_size, out_dir, member_name, cb, with_progress, nullptr, 0);
    return write_member_data(src, offset, member_size, out_dir, member_name, cb, with_progress);
}

extern "C" VMX_EXPORT ERRCODE WriteOneFile(bytestream* src, int offset, int member_size, const char* out_path,
                                           const _callbackinfo* cb, bool with_progress, bool force_data) {
    cb = callbackinfo_or_empty(cb);
    // A caller that names the file by one path chose its folder: the folder is what precedes the last part.
    char folder[PATH_BUFFER];
    const size_t length = folder_length(out_path);
    if (!format_bounded(folder, sizeof(folder), "%.*s", (int)length, out_path)) return ERR_WRITE;
    const char* name = out_path + length;
    // Offsets and sizes are unsigned so that members past 2 GiB keep their place.
    return write_stored_member(*src, (uint32_t)offset, (uint32_t)member_size, folder, name, cb, with_progress,
                               force_data);
}

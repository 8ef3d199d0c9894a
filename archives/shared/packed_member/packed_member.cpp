// The size tail and the packed-member writer.
#include "packed_member.h"

#include <cstring>

uint32_t format_size_tail(char (&buf)[SIZE_TAIL_BUFFER], uint32_t unpacked_size) {
    // Unsigned, as the shortcut's own numbers are: a size past 2 GiB is no negative number.
    format_bounded(buf, sizeof(buf), "C\n%u\n", (unsigned)unpacked_size);
    return (uint32_t)strlen(buf);
}

ERRCODE write_packed_member(bytestream& archive, bytestream& member, const packed_member_place& place,
                            const char* out_dir, const char* member_name, const _callbackinfo* cb,
                            bool with_progress) {
    if (!writes_shortcut(archive, cb))
        return write_member_data(member, 0, member.size(), out_dir, member_name, cb, with_progress);
    char tail[SIZE_TAIL_BUFFER] = {};
    const uint32_t tail_length = place.packed ? format_size_tail(tail, place.unpacked_size) : 0;
    return write_member_shortcut(archive, place.offset, place.stored_size, out_dir, member_name, cb, with_progress,
                                 tail, tail_length);
}

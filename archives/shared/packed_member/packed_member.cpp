// The size tail, the packed-member writer and ExtractShortcut over a member codec.
#include "packed_member.h"

#include <cstring>

#include "bitstreams.h"

uint32_t format_size_tail(char (&buf)[SIZE_TAIL_BUFFER], uint32_t unpacked_size) {
    // Unsigned, as the shortcut's own numbers are: a size past 2 GiB is no negative number.
    format_bounded(buf, sizeof(buf), "C\n%u\n", (unsigned)unpacked_size);
    return (uint32_t)strlen(buf);
}

bool parse_size_tail(const char* tail, int tail_length, uint32_t* unpacked_size) {
    if (!tail || tail_length <= 3 || tail[0] != 'C' || tail[1] != '\n') return false;
    uint64_t v = 0;
    int i = 2;
    for (; i < tail_length && tail[i] != '\n'; i++) {
        if (tail[i] < '0' || tail[i] > '9') return false;
        v = v * 10 + (uint64_t)(tail[i] - '0');
        if (v > UINT32_MAX) return false;
    }
    if (i < tail_length && i + 1 != tail_length) return false;  // something follows the LF
    if (v == 0) return false;
    *unpacked_size = (uint32_t)v;
    return true;
}

ERRCODE write_packed_member(bytestream& archive, bytestream& member, const packed_member_place& place,
                            const char* out_dir, const char* member_name, const _callbackinfo* cb,
                            bool with_progress) {
    if ((callbackinfo_or_empty(cb)->flags & CB_WRITE_SHORTCUTS) == 0)
        return write_member_data(member, 0, member.size(), out_dir, member_name, cb, with_progress);
    char tail[SIZE_TAIL_BUFFER] = {};
    const uint32_t tail_length = place.packed ? format_size_tail(tail, place.unpacked_size) : 0;
    return write_member_shortcut(out_dir, member_name, archive.name(),
                                 (uint32_t)archive.base_offset() + place.offset, place.stored_size, cb,
                                 with_progress, tail, tail_length);
}

template <class S>
ERRCODE extract_packed_shortcut(const member_codec_over<S>& codec, const char* archive_path, int offset, int member_size,
                                const char* tail, int tail_length, _callbackinfo* cb, BYTE** out_data,
                                int* out_size) {
    uint32_t unpacked_size = 0;
    if (!parse_size_tail(tail, tail_length, &unpacked_size)) return ERR_BAD_SHORTCUT;
    // The stored bytes as they are: a shortcut text among them is packed data, not a link to follow. The
    // numbers are the writer's unsigned ones.
    const uint32_t stored_size = (uint32_t)member_size;
    S s(cb);
    if (!s.open_file(archive_path, GENERIC_READ, OPEN_EXISTING, (uint32_t)offset, stored_size)) {
        s.close();
        return ERR_OPEN;
    }
    // The stream's window ends where the file does: a shorter window lies (partly) outside the archive.
    ERRCODE r = ERR_OK;
    BYTE* block = nullptr;
    if (s.size() != stored_size || !codec.unpacks_to(s, stored_size, unpacked_size)) {
        r = ERR_CORRUPT;
    } else if (!(block = heap_alloc(unpacked_size))) {
        r = ERR_NO_MEMORY;
    } else {
        s.seek(0, SEEK_FROM_START);
        if (codec.unpack(s, block, stored_size, unpacked_size) != unpacked_size) r = ERR_CORRUPT;
    }
    s.close();
    if (r != ERR_OK) {
        heap_free(block);
        return r;
    }
    *out_data = block;
    *out_size = (int)unpacked_size;
    return ERR_OK;
}

template ERRCODE extract_packed_shortcut(const member_codec_over<bytestream>&, const char*, int, int, const char*, int,
                                         _callbackinfo*, BYTE**, int*);
template ERRCODE extract_packed_shortcut(const member_codec_over<bitstream>&, const char*, int, int, const char*, int,
                                         _callbackinfo*, BYTE**, int*);

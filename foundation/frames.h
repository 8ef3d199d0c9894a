// The entry frames every plug-in's exports run: a plug-in supplies a format struct of hooks and one macro line.
// A frame owns the stream, the open, the output allocations, the member loop and the freeing on failure; the
// hooks only know the format. Every hook may ask its stream for input_path(), the input as the host named it
// (the stream itself may have followed a shortcut into an archive), and for callback_info(), the host's record.
//
// Picture format struct F, for VMX_PICTURE_EXPORTS(F):
//   using stream_type = ...;   (optional, default bytestream; a bit reader for bit-coded formats)
//   using header_type = ...;   (optional; what the check learns for the decoder, its destructor frees any block
//                               it owns. Without it the hooks below take no header argument.)
//   static constexpr unsigned options = FRAME_...;   (optional, default 0: the table below)
//   static bool-or-ERRCODE check_picture(stream_type&, header_type&, _pixelinfo* info_or_null);
//       reads only what it needs to decide; a bool check answers ERR_OK or ERR_NOT_SUPPORTED
//   static void fill_pixelinfo(stream_type&, header_type&, _pixelinfo*);    (absent with FRAME_CHECK_FILLS_INFO)
//   static ERRCODE decode_picture(stream_type&, header_type&, _pixelinfo*, _callbackinfo*, BYTE** bits);
//       (FRAME_DECODE_WITH_REPORTER: a progress_reporter& in place of the _callbackinfo*;
//        FRAME_BMP_DECODER: absent, the BMP reader decodes with the check's BITMAPDATA header)
//   or, with FRAME_SINGLE_HOOK, in place of the three above:
//   static ERRCODE read_picture(stream_type&, _pixelinfo* or null, _callbackinfo*, BYTE** or null, bool decode);
//
// Multi-picture format struct F, for VMX_MULTI_EXPORTS(F): stream_type as above, header_type (required, with a
// `count` of pictures), and
//   static bool-or-ERRCODE check_multi(stream_type&, header_type&);
//   static ERRCODE decode_multi(stream_type&, header_type&, _callbackinfo*, _pixelinfo** infos, BYTE** bits);
//       (the lists come zeroed; on failure the frame frees the pictures already in them). The pictures come from
//       alloc_pixel_block, which holds them together to MAX_PICTURE_TOTAL bytes (checked.h); a block the decoder
//       only works in comes from alloc_work_block.
//
// Archive format struct F, for VMX_ARCHIVE_EXPORTS(F):
//   using stream_type = ...;   (optional, default bytestream) the archive is read through it by every export (a
//                              bit reader for archives whose directory or members are bit-coded)
//   using entry_type = ...;    records with `offset` and `size` (uint32) and, for stored names, `name`
//   static ERRCODE read_index(stream_type&, entry_type** entries, uint32_t* count);
//       or, where the directory comes as one record (`entries` and `count`, perhaps more):
//   using index_type = ...;  static ERRCODE read_index(stream_type&, index_type&);
//   static constexpr auto read_table = ...;   (optional) a function (stream_type&, T** table, uint32_t* count,
//       X* extra) -> ERRCODE that reads the table read_index builds its members from: IsSupported answers what
//       it answers (freeing the table after ERR_OK) and builds no members
//   static constexpr bool numbered = true;     (optional) members named by numbered_member_name
//   static const char* content_extension(stream_type&, const entry_type&);   (optional) the extension a
//       member's content asks for ("" for none): numbered members get it after their number, members with
//       stored names after their stored name's base (which then matches by base, then by that extension);
//       or static ERRCODE content_extension(stream_type&, const entry_type&, const char** extension), which
//       may fail: the failure stops the extraction before the member's output path is made
//   static bool extension_possible(const char* extension, const _callbackinfo*);   (optional, numbered only)
//       whether any member can be named with this extension ("" for none); ExtractOneFile answers
//       ERR_NO_MEMBER for a name whose extension is not, before it opens the archive
//   static bool in_use(const entry_type&);   (optional, default true) an entry not in use is skipped by
//                                            extraction but counted by its progress
//   static ERRCODE write_member(stream_type&, const entry_type&, const char* out_dir, const char* name,
//                               const _callbackinfo*, bool with_progress);   (optional, default the stored
//                               member writer; files are created by create_member_file(out_dir, name))
//   static void free_entries(entry_type*, uint32_t count);   (optional, default heap_free)
//
// Shortcut format struct F, for VMX_SHORTCUT_EXPORT(F), the ExtractShortcut of archives whose members'
// shortcuts carry a tail (often the archive's own format struct):
//   using stream_type = ...;   (optional, default bytestream) the shortcut's bytes are read through it
//   using tail_type = ...;     what the tail says; its destructor frees any block it owns
//   static bool-or-ERRCODE parse_tail(const char* tail, uint32_t length, tail_type&);
//       or, where the shortcut's own offset and size belong to the tail's check:
//       parse_tail(const char* tail, uint32_t length, uint32_t offset, uint32_t size, tail_type&);
//       runs before anything is opened; a bool parse answers ERR_BAD_SHORTCUT for false. read_tail_number and
//       read_size_tail (below) read the numbers of a tail.
//   static ERRCODE open_window(stream_type&, const char* archive_path, uint32_t offset, uint32_t size);
//       (optional) the bytes the tail is read against, where they are not the member's stored bytes (default
//       open_member_window: ERR_OPEN, or ERR_CORRUPT when the file cuts the window short)
//   static ERRCODE decode_shortcut(stream_type& window, const tail_type&, BYTE** block, uint32_t* length);
//       the member, in a block of the process heap that the host takes
#pragma once

#include <cstring>

#include "bytestream.h"
#include "checked.h"
#include "dib.h"
#include "pixelinfo.h"
#include "progress.h"
#include "shortcut.h"

// Picture frame options: each changes one step of the picture frame.
enum : unsigned {
    FRAME_OPEN_FAILURE_NOT_SUPPORTED = 1u << 0,   // IsSupported answers ERR_NOT_SUPPORTED, not ERR_OPEN, when
                                                  // the input cannot be opened
    FRAME_CHECK_FAILURE_NOT_SUPPORTED = 1u << 1,  // GetPicture answers ERR_NOT_SUPPORTED for a check's ERRCODE
                                                  // (IsSupported still passes the code on)
    FRAME_CHECK_FILLS_INFO = 1u << 2,             // no fill_pixelinfo: check_picture fills the whole _pixelinfo
    FRAME_CHECK_BEFORE_ALLOC = 1u << 3,           // GetPicture checks with a null _pixelinfo before allocating
                                                  // it, then checks again into it from the start
    FRAME_SINGLE_HOOK = 1u << 4,                  // one read_picture hook checks, or checks and decodes
    FRAME_DECODE_WITH_REPORTER = 1u << 5,         // decode_picture gets a progress_reporter(100, 5, cb)
    FRAME_BMP_DECODER = 1u << 6,                  // the BMP reader decodes over the check's BITMAPDATA header
};

namespace frame_detail {

template <class F>
struct stream_of {
    using type = bytestream;
};
template <class F>
    requires requires { typename F::stream_type; }
struct stream_of<F> {
    using type = typename F::stream_type;
};

struct no_header {};
template <class F>
struct header_of {
    using type = no_header;
};
template <class F>
    requires requires { typename F::header_type; }
struct header_of<F> {
    using type = typename F::header_type;
};

template <class F>
constexpr bool has_header = requires { typename F::header_type; };

template <class F>
constexpr unsigned options_of() {
    if constexpr (requires { F::options; })
        return F::options;
    else
        return 0;
}

// A check answers bool (yes or no) or an ERRCODE of its own.
inline ERRCODE check_code(bool ok) { return ok ? ERR_OK : ERR_NOT_SUPPORTED; }
inline ERRCODE check_code(ERRCODE r) { return r; }

// The picture hooks, called with the header argument only when the format has one.
template <class F, class S, class H>
ERRCODE check_picture(S& s, H& header, _pixelinfo* info) {
    if constexpr (has_header<F>)
        return check_code(F::check_picture(s, header, info));
    else
        return check_code(F::check_picture(s, info));
}

template <class F, class S, class H>
void fill_pixelinfo(S& s, H& header, _pixelinfo* info) {
    if constexpr (has_header<F>)
        F::fill_pixelinfo(s, header, info);
    else
        F::fill_pixelinfo(s, info);
}

template <class F, class S, class H, class C>
ERRCODE decode_picture(S& s, H& header, _pixelinfo* info, C&& cb_or_reporter, BYTE** bits) {
    if constexpr (has_header<F>)
        return F::decode_picture(s, header, info, cb_or_reporter, bits);
    else
        return F::decode_picture(s, info, cb_or_reporter, bits);
}

// Both directory forms hand out a heap block of entries and their count.
template <class F, class S>
ERRCODE read_index(S& s, typename F::entry_type** entries, uint32_t* count) {
    if constexpr (requires { typename F::index_type; }) {
        typename F::index_type record{};
        ERRCODE r = F::read_index(s, record);
        if (r == ERR_OK) {
            *entries = record.entries;
            *count = record.count;
        }
        return r;
    } else {
        return F::read_index(s, entries, count);
    }
}

template <class F>
void free_entries(typename F::entry_type* entries, uint32_t count) {
    if constexpr (requires { F::free_entries(entries, count); })
        F::free_entries(entries, count);
    else
        heap_free(entries);
}

template <class F>
bool in_use(const typename F::entry_type& e) {
    if constexpr (requires { F::in_use(e); })
        return F::in_use(e);
    else
        return true;
}

template <class F, class S>
ERRCODE write_member(S& s, const typename F::entry_type& e, const char* out_dir, const char* name,
                     const _callbackinfo* cb, bool with_progress) {
    if constexpr (requires { F::write_member(s, e, out_dir, name, cb, with_progress); })
        return F::write_member(s, e, out_dir, name, cb, with_progress);
    else
        return write_stored_member(s, e.offset, e.size, out_dir, name, cb, with_progress, false);
}

// The extension a member's content asks for, from a hook that answers it or one that may fail.
template <class F, class S>
ERRCODE content_extension(S& s, const typename F::entry_type& e, const char** extension) {
    if constexpr (requires { F::content_extension(s, e, extension); }) {
        return F::content_extension(s, e, extension);
    } else {
        if constexpr (requires { F::content_extension(s, e); })
            *extension = F::content_extension(s, e);
        else
            *extension = "";
        return ERR_OK;
    }
}

template <class F>
bool extension_possible(const char* extension, const _callbackinfo* cb) {
    if constexpr (requires { F::extension_possible(extension, cb); })
        return F::extension_possible(extension, cb);
    else
        return true;
}

template <class F>
constexpr bool is_numbered() {
    if constexpr (requires { F::numbered; })
        return F::numbered;
    else
        return false;
}

// Members with stored names whose extension their content chooses.
template <class F>
constexpr bool is_named_by_content() {
    using S = typename stream_of<F>::type;
    using E = typename F::entry_type;
    return !is_numbered<F>() && (requires(S& s, const E& e) { F::content_extension(s, e); } ||
                                 requires(S& s, const E& e, const char** x) { F::content_extension(s, e, x); });
}

}  // namespace frame_detail
// Name comparison of member names under the host's CB_CASE_SENSITIVE flag (double-byte characters whole).
bool member_names_equal(const char* a, const char* b, const _callbackinfo* cb);
// The first n bytes of a and b compare equal under the same rule.
bool member_names_prefix_equal(const char* a, const char* b, size_t n, const _callbackinfo* cb);

// out = out_dir + base name of archive_path + "-%05d" of index_from_1 + extension; ERR_WRITE when it does not fit.
ERRCODE numbered_member_name(char* out, const char* out_dir, const char* archive_path, uint32_t index_from_1,
                             const char* extension);
// Parses a numbered name back: ERR_OK with *index_from_1 and *extension (pointing into member_name), else
// ERR_NO_MEMBER.
ERRCODE parse_numbered_member_name(const char* member_name, const char* archive_path, const _callbackinfo* cb,
                                   uint32_t* index_from_1, const char** extension);

// out = the base of stored_name (without drive, directory and extension) + extension, in a PATH_BUFFER-byte
// buffer; ERR_WRITE when it does not fit.
ERRCODE content_member_name(char* out, const char* stored_name, const char* extension);
// Whether the base of stored_name is `base` under the host's CB_CASE_SENSITIVE flag.
bool member_base_equal(const char* stored_name, const char* base, const _callbackinfo* cb);

// ---------------------------------------------------------------------------------------------------------
// Picture frames. Streams close and headers free their blocks when they go out of scope, on every path.

template <class F>
ERRCODE picture_is_supported(const char* file_name, HANDLE file_handle, int offset, _callbackinfo* cb) {
    using S = typename frame_detail::stream_of<F>::type;
    constexpr unsigned opts = frame_detail::options_of<F>();
    S s(cb);
    if (!s.open_handle_auto(file_name, file_handle, (uint32_t)offset))
        return (opts & FRAME_OPEN_FAILURE_NOT_SUPPORTED) ? ERR_NOT_SUPPORTED : ERR_OPEN;
    if constexpr ((opts & FRAME_SINGLE_HOOK) != 0) {
        return F::read_picture(s, nullptr, cb, nullptr, false);
    } else {
        typename frame_detail::header_of<F>::type header{};
        return frame_detail::check_picture<F>(s, header, nullptr);
    }
}

template <class F>
ERRCODE get_picture(const char* file_name, HANDLE file_handle, int offset, _pixelinfo** info_out, BYTE** bits_out,
                    _callbackinfo* cb) {
    using S = typename frame_detail::stream_of<F>::type;
    using H = typename frame_detail::header_of<F>::type;
    constexpr unsigned opts = frame_detail::options_of<F>();
    auto refusal = [](ERRCODE r) { return (opts & FRAME_CHECK_FAILURE_NOT_SUPPORTED) ? ERR_NOT_SUPPORTED : r; };
    S s(cb);
    if (!s.open_handle_auto(file_name, file_handle, (uint32_t)offset)) return ERR_OPEN;
    H header{};
    if constexpr ((opts & FRAME_CHECK_BEFORE_ALLOC) != 0) {
        ERRCODE r = frame_detail::check_picture<F>(s, header, nullptr);
        if (r != ERR_OK) return refusal(r);
        // The check runs again below, into the record, from the start of the data.
        header = H{};
        s.seek(0, SEEK_FROM_START);
    }
    auto* info = (_pixelinfo*)heap_alloc(sizeof(_pixelinfo));
    if (!info) return ERR_NO_MEMORY;
    BYTE* bits = nullptr;
    ERRCODE r;
    if constexpr ((opts & FRAME_SINGLE_HOOK) != 0) {
        r = F::read_picture(s, info, cb, &bits, true);
    } else {
        r = frame_detail::check_picture<F>(s, header, info);
        if (r != ERR_OK) {
            heap_free(info);
            return refusal(r);
        }
        if constexpr ((opts & FRAME_CHECK_FILLS_INFO) == 0) frame_detail::fill_pixelinfo<F>(s, header, info);
        if constexpr ((opts & FRAME_BMP_DECODER) != 0) {
            r = DIB_MakePixel(s, header, info, cb, &bits);
        } else if constexpr ((opts & FRAME_DECODE_WITH_REPORTER) != 0) {
            progress_reporter reporter(100, 5, cb);
            r = frame_detail::decode_picture<F>(s, header, info, reporter, &bits);
        } else {
            r = frame_detail::decode_picture<F>(s, header, info, cb, &bits);
        }
    }
    if (r != ERR_OK) {
        heap_free(bits);
        heap_free(info);
        return r;
    }
    *info_out = info;
    *bits_out = bits;
    return ERR_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Multi-picture frames

template <class F>
ERRCODE multi_is_supported(const char* file_name, HANDLE file_handle, int offset, _callbackinfo* cb) {
    using S = typename frame_detail::stream_of<F>::type;
    typename F::header_type header{};
    S s(cb);
    if (!s.open_handle_auto(file_name, file_handle, (uint32_t)offset)) return ERR_OPEN;
    return frame_detail::check_code(F::check_multi(s, header));
}

template <class F>
ERRCODE get_multi_picture(const char* file_name, HANDLE file_handle, int offset, int* count_out,
                          _pixelinfo*** infos_out, BYTE*** bits_out, _callbackinfo* cb) {
    using S = typename frame_detail::stream_of<F>::type;
    typename F::header_type header{};
    S s(cb);
    if (!s.open_handle_auto(file_name, file_handle, (uint32_t)offset)) return ERR_OPEN;
    ERRCODE r = frame_detail::check_code(F::check_multi(s, header));
    if (r != ERR_OK) return r;
    uint64_t n = (uint64_t)header.count;
    auto** infos = (_pixelinfo**)heap_alloc_array(n, sizeof(void*));
    auto** bits = (BYTE**)heap_alloc_array(n, sizeof(void*));
    if (!infos || !bits || n > 0x7FFFFFFF) {
        heap_free(infos);
        heap_free(bits);
        return ERR_NO_MEMORY;
    }
    {
        // Every picture block decode_multi makes is charged to this request's total.
        picture_total total;
        r = total.in_force() ? F::decode_multi(s, header, cb, infos, bits) : ERR_NO_MEMORY;
    }
    if (r != ERR_OK) {
        // The lists started zeroed: whatever decode_multi made before it failed is freed here.
        free_pictures(infos, bits, (uint32_t)n);
        heap_free(infos);
        heap_free(bits);
        return r;
    }
    *count_out = (int)n;
    *infos_out = infos;
    *bits_out = bits;
    return ERR_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Archive frames

// The directory one request read, freed when the request ends.
template <class F>
struct member_list {
    typename F::entry_type* entries = nullptr;
    uint32_t count = 0;

    member_list() = default;
    member_list(const member_list&) = delete;
    member_list& operator=(const member_list&) = delete;
    ~member_list() {
        if (entries) frame_detail::free_entries<F>(entries, count);
    }
    // read_index hands out entries only on ERR_OK.
    template <class S>
    ERRCODE read(S& s) {
        typename F::entry_type* read_entries = nullptr;
        uint32_t read_count = 0;
        ERRCODE r = frame_detail::read_index<F>(s, &read_entries, &read_count);
        if (r == ERR_OK) {
            entries = read_entries;
            count = read_count;
        }
        return r;
    }
};

namespace frame_detail {

// What a table reader of the form (stream, &table, &count, &extra) answers; the table is freed after ERR_OK.
template <class S, class T, class X>
ERRCODE table_answer(S& s, ERRCODE (*read_table)(S&, T**, uint32_t*, X*)) {
    T* table = nullptr;
    uint32_t count = 0;
    X extra{};
    const ERRCODE r = read_table(s, &table, &count, &extra);
    if (r == ERR_OK) heap_free(table);
    return r;
}

}  // namespace frame_detail

// The directory parses (or the table it is built from is read), through a buffered borrowed handle with the
// shortcut resolved.
template <class F>
ERRCODE archive_is_supported(const char* file_name, HANDLE file_handle, int offset, _callbackinfo* cb) {
    typename frame_detail::stream_of<F>::type s(cb);
    if (!s.open_handle_resolve(file_name, file_handle, (uint32_t)offset, 0)) return ERR_OPEN;
    if constexpr (requires { F::read_table; }) {
        return frame_detail::table_answer(s, F::read_table);
    } else {
        member_list<F> index;
        return index.read(s);
    }
}

template <class F>
ERRCODE extract_files(const char* archive_path, int offset, const char* out_dir, _callbackinfo* cb_in) {
    const _callbackinfo* cb = callbackinfo_or_empty(cb_in);
    typename frame_detail::stream_of<F>::type s(const_cast<_callbackinfo*>(cb));
    if (!s.open_file_resolve(archive_path, GENERIC_READ, OPEN_EXISTING, (uint32_t)offset, WHOLE_FILE))
        return ERR_OPEN;
    member_list<F> index;
    ERRCODE r = index.read(s);
    if (r != ERR_OK) return r;
    progress_reporter reporter(100, 2, cb);
    char made[PATH_BUFFER], path[PATH_BUFFER];
    for (uint32_t i = 0; i < index.count; i++) {
        if (reporter.update((int)((uint64_t)i * 100 / index.count), false)) return ERR_CANCELLED;
        const auto& e = index.entries[i];
        if (!frame_detail::in_use<F>(e)) continue;
        const char* name = made;
        const char* extension = "";
        if constexpr (frame_detail::is_numbered<F>()) {
            r = frame_detail::content_extension<F>(s, e, &extension);
            if (r == ERR_OK) r = numbered_member_name(made, "", archive_path, i + 1, extension);
        } else if constexpr (frame_detail::is_named_by_content<F>()) {
            r = frame_detail::content_extension<F>(s, e, &extension);
            if (r == ERR_OK) r = content_member_name(made, e.name, extension);
        } else {
            name = e.name;
        }
        // An unsafe or too long name fails before any work on the member.
        if (r == ERR_OK) r = member_output_path(path, out_dir, name);
        if (r == ERR_OK) r = frame_detail::write_member<F>(s, e, out_dir, name, cb, false);
        if (r != ERR_OK) return r;
    }
    return ERR_OK;
}

template <class F>
ERRCODE extract_one_file(const char* archive_path, int offset, const char* out_dir, const char* member_name,
                         _callbackinfo* cb_in) {
    const _callbackinfo* cb = callbackinfo_or_empty(cb_in);
    uint32_t wanted = 0;
    const char* wanted_extension = nullptr;
    char wanted_base[_MAX_FNAME], wanted_ext[_MAX_EXT];
    if constexpr (frame_detail::is_numbered<F>()) {
        ERRCODE r = parse_numbered_member_name(member_name, archive_path, cb, &wanted, &wanted_extension);
        if (r != ERR_OK) return r;
        if (!frame_detail::extension_possible<F>(wanted_extension, cb)) return ERR_NO_MEMBER;
    } else if constexpr (frame_detail::is_named_by_content<F>()) {
        // A name too long to be written names no member.
        if (strlen(member_name) >= PATH_BUFFER) return ERR_NO_MEMBER;
        _splitpath(member_name, nullptr, nullptr, wanted_base, wanted_ext);
        wanted_extension = wanted_ext;
    }
    typename frame_detail::stream_of<F>::type s(const_cast<_callbackinfo*>(cb));
    if (!s.open_file_resolve(archive_path, GENERIC_READ, OPEN_EXISTING, (uint32_t)offset, WHOLE_FILE))
        return ERR_OPEN;
    member_list<F> index;
    ERRCODE r = index.read(s);
    if (r != ERR_OK) return r;
    const typename F::entry_type* found = nullptr;
    const char* extension = "";
    if constexpr (frame_detail::is_numbered<F>()) {
        if (wanted <= index.count && frame_detail::in_use<F>(index.entries[wanted - 1])) {
            r = frame_detail::content_extension<F>(s, index.entries[wanted - 1], &extension);
            if (r != ERR_OK) return r;
            if (member_names_equal(extension, wanted_extension, cb)) found = &index.entries[wanted - 1];
        }
    } else if constexpr (frame_detail::is_named_by_content<F>()) {
        // The base first: only a member it names is opened to see which extension it takes.
        for (uint32_t i = 0; i < index.count && !found; i++) {
            const auto& e = index.entries[i];
            if (!frame_detail::in_use<F>(e) || !member_base_equal(e.name, wanted_base, cb)) continue;
            r = frame_detail::content_extension<F>(s, e, &extension);
            if (r != ERR_OK) return r;
            if (member_names_equal(extension, wanted_extension, cb)) found = &e;
        }
    } else {
        for (uint32_t i = 0; i < index.count && !found; i++)
            if (frame_detail::in_use<F>(index.entries[i]) &&
                member_names_equal(index.entries[i].name, member_name, cb))
                found = &index.entries[i];
    }
    if (!found) return ERR_NO_MEMBER;
    char path[PATH_BUFFER];
    r = member_output_path(path, out_dir, member_name);
    if (r == ERR_OK) r = frame_detail::write_member<F>(s, *found, out_dir, member_name, cb, true);
    return r;
}

// ---------------------------------------------------------------------------------------------------------
// Shortcut frame: ExtractShortcut, for archives whose members' shortcuts carry a tail

// The numbers of a shortcut tail, a letter and a LF followed by decimal numbers: the digits at *at up to a LF,
// which *at is moved past, or up to the end of the tail; no digits read as 0. False for any other byte and for a
// value above 0xFFFFFFFF (the writers print them unsigned). TAIL_NUMBER_MAY_BE_NEGATIVE takes a leading "-" too,
// giving the same 32-bit value as the number printed signed.
enum tail_number_form { TAIL_NUMBER_UNSIGNED, TAIL_NUMBER_MAY_BE_NEGATIVE };
bool read_tail_number(const char* tail, uint32_t length, uint32_t* at, uint32_t* value,
                      tail_number_form form = TAIL_NUMBER_UNSIGNED);

// The common tail "<letter>\n<number>\n", its last LF perhaps missing: longer than 3 bytes, nothing after that
// LF, the number not 0. False for a null tail.
bool read_size_tail(const char* tail, uint32_t length, char letter, uint32_t* value);

// Opens s on the size bytes at offset of the archive file as they are (a shortcut text there is data, never
// followed). ERR_OPEN when the file cannot be opened; ERR_CORRUPT when the window does not lie inside it, so that
// no decoder measures a tail's sizes against bytes that are not there.
ERRCODE open_member_window(bytestream& s, const char* archive_path, uint32_t offset, uint32_t size);

// The whole of a window just opened, in a block of its own: for decoders that undo a member's scrambling in
// place. ERR_NO_MEMORY, or ERR_CORRUPT when fewer bytes come than the window holds.
ERRCODE read_whole_window(bytestream& s, BYTE** block, uint32_t* length);

namespace frame_detail {

inline ERRCODE tail_code(bool ok) { return ok ? ERR_OK : ERR_BAD_SHORTCUT; }
inline ERRCODE tail_code(ERRCODE r) { return r; }

template <class F>
ERRCODE parse_tail(const char* tail, uint32_t length, uint32_t offset, uint32_t size, typename F::tail_type& t) {
    if constexpr (requires { F::parse_tail(tail, length, offset, size, t); })
        return tail_code(F::parse_tail(tail, length, offset, size, t));
    else
        return tail_code(F::parse_tail(tail, length, t));
}

template <class F, class S>
ERRCODE open_window(S& s, const char* archive_path, uint32_t offset, uint32_t size) {
    if constexpr (requires { F::open_window(s, archive_path, offset, size); })
        return F::open_window(s, archive_path, offset, size);
    else
        return open_member_window(s, archive_path, offset, size);
}

}  // namespace frame_detail

// The tail first (nothing is opened for a tail that is not the plug-in's), then the window, then the decoder.
template <class F>
ERRCODE extract_shortcut(const char* archive_path, int offset, int member_size, const char* tail, int tail_length,
                         _callbackinfo* cb, BYTE** out_data, int* out_size) {
    if (!tail || tail_length < 0) return ERR_BAD_SHORTCUT;
    // Offsets and sizes are the writers' unsigned numbers.
    const uint32_t at = (uint32_t)offset, size = (uint32_t)member_size;
    typename F::tail_type values{};
    ERRCODE r = frame_detail::parse_tail<F>(tail, (uint32_t)tail_length, at, size, values);
    if (r != ERR_OK) return r;
    typename frame_detail::stream_of<F>::type s(cb);
    r = frame_detail::open_window<F>(s, archive_path, at, size);
    BYTE* block = nullptr;
    uint32_t length = 0;
    if (r == ERR_OK) r = F::decode_shortcut(s, values, &block, &length);
    if (r != ERR_OK) return r;
    *out_data = block;
    *out_size = (int)length;  // blocks stay within MAX_BLOCK_SIZE
    return ERR_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Export macros: one line per plug-in.

#define VMX_PICTURE_EXPORTS(F)                                                                             \
    extern "C" VMX_EXPORT ERRCODE IsSupported(const char* file_name, HANDLE file_handle, int offset,         \
                                              _callbackinfo* cb) {                                        \
        return picture_is_supported<F>(file_name, file_handle, offset, cb);                               \
    }                                                                                                      \
    extern "C" VMX_EXPORT ERRCODE GetPicture(const char* file_name, HANDLE file_handle, int offset,          \
                                             _pixelinfo** info, BYTE** bits, _callbackinfo* cb) {          \
        return get_picture<F>(file_name, file_handle, offset, info, bits, cb);                            \
    }

#define VMX_MULTI_EXPORTS(F)                                                                               \
    extern "C" VMX_EXPORT ERRCODE IsSupported(const char* file_name, HANDLE file_handle, int offset,         \
                                              _callbackinfo* cb) {                                        \
        return multi_is_supported<F>(file_name, file_handle, offset, cb);                                 \
    }                                                                                                      \
    extern "C" VMX_EXPORT ERRCODE GetMultiPicture(const char* file_name, HANDLE file_handle, int offset,     \
                                                  int* count, _pixelinfo*** infos, BYTE*** bits_list,      \
                                                  _callbackinfo* cb) {                                    \
        return get_multi_picture<F>(file_name, file_handle, offset, count, infos, bits_list, cb);         \
    }

#define VMX_ARCHIVE_EXPORTS(F)                                                                             \
    extern "C" VMX_EXPORT ERRCODE IsSupported(const char* file_name, HANDLE file_handle, int offset,         \
                                              _callbackinfo* cb) {                                        \
        return archive_is_supported<F>(file_name, file_handle, offset, cb);                               \
    }                                                                                                      \
    extern "C" VMX_EXPORT ERRCODE ExtractFiles(const char* archive_path, int offset, const char* out_dir,    \
                                               _callbackinfo* cb) {                                       \
        return extract_files<F>(archive_path, offset, out_dir, cb);                                       \
    }                                                                                                      \
    extern "C" VMX_EXPORT ERRCODE ExtractOneFile(const char* archive_path, int offset, const char* out_dir,  \
                                                 const char* member_name, _callbackinfo* cb) {            \
        return extract_one_file<F>(archive_path, offset, out_dir, member_name, cb);                       \
    }

#define VMX_SHORTCUT_EXPORT(F)                                                                             \
    extern "C" VMX_EXPORT ERRCODE ExtractShortcut(const char* archive_path, int offset, int member_size,     \
                                                  const char* tail, int tail_length, _callbackinfo* cb,     \
                                                  BYTE** out_data, int* out_size) {                        \
        return extract_shortcut<F>(archive_path, offset, member_size, tail, tail_length, cb, out_data,      \
                                   out_size);                                                               \
    }

// The entry frames every plug-in's exports run: a plug-in supplies a format struct of hooks and one macro line.
//
// Picture format struct F:
//   using stream_type = ...;   (optional, default bytestream)
//   using header_type = ...;   (optional, default no_header; its destructor frees any block it owns)
//   static constexpr unsigned options = FRAME_...;   (optional, default 0)
//   static bool-or-ERRCODE check_picture(stream_type&, header_type&, _pixelinfo* info_or_null);
//   static void fill_pixelinfo(stream_type&, header_type&, _pixelinfo*);          unless FRAME_NO_FILL
//   static ERRCODE decode_picture(stream_type&, header_type&, _pixelinfo*, _callbackinfo*, BYTE**);
//       (with FRAME_REPORTER the fourth argument is a progress_reporter&; absent with FRAME_BMP_DECODER)
//   static ERRCODE read_picture(stream_type&, _pixelinfo*, _callbackinfo*, BYTE**, bool decode);
//       (FRAME_SINGLE_HOOK only, in place of the three above)
//
// Multi-picture format struct F: stream_type, header_type (with a `count` field) as above, and
//   static bool-or-ERRCODE check_multi(stream_type&, header_type&);
//   static ERRCODE decode_multi(stream_type&, header_type&, _callbackinfo*, _pixelinfo** infos, BYTE** bits);
//       (the lists come zeroed; on failure the frame frees the pictures already in them)
//
// Archive format struct F:
//   using entry_type = ...;    records with `offset` and `size` (uint32) and, for stored names, `name`
//   static ERRCODE read_index(bytestream&, entry_type** entries, uint32_t* count);   (AIS-1 form), or
//   using index_type = ...; with `entries` and `count`, and
//   static ERRCODE read_index(bytestream&, index_type&);                              (AIS-2 form)
//   static constexpr bool numbered = true;     (optional) members named by numbered_member_name
//   static const char* content_extension(bytestream&, const entry_type&);   (optional, numbered only)
//   static const char* member_name(const entry_type&);   (optional, default e.name)
//   static ERRCODE write_member(bytestream&, const entry_type&, const char* path, const _callbackinfo*,
//                               bool with_progress);   (optional, default WriteOneFile)
//   static void free_entries(entry_type*, uint32_t count);   (optional, default heap_free)
#pragma once

#include <cstring>
#include <type_traits>

#include "bytestream.h"
#include "checked.h"
#include "dib.h"
#include "pixelinfo.h"
#include "progress.h"
#include "shortcut.h"

enum : unsigned {
    FRAME_OPEN_ANSWER_2 = 1u << 0,         // IsSupported answers ERR_NOT_SUPPORTED when the open fails
    FRAME_CHECK_RESULT_MAPPED = 1u << 1,   // GetPicture answers ERR_NOT_SUPPORTED for any failed ERRCODE check
    FRAME_NO_FILL = 1u << 2,               // check_picture fills the whole _pixelinfo
    FRAME_CHECK_FIRST = 1u << 3,           // GetPicture checks with a null _pixelinfo before allocating it
    FRAME_SINGLE_HOOK = 1u << 4,           // one read_picture hook does check and decode
    FRAME_REPORTER = 1u << 5,              // the frame passes a progress_reporter(100, 5, cb) to the decoder
    FRAME_BMP_DECODER = 1u << 6,           // decode_picture is DIB_MakePixel over the check's BITMAPDATA
};

struct no_header {};

namespace frame_detail {

template <class F, class = void>
struct stream_of { using type = bytestream; };
template <class F>
struct stream_of<F, std::void_t<typename F::stream_type>> { using type = typename F::stream_type; };

template <class F, class = void>
struct header_of { using type = no_header; };
template <class F>
struct header_of<F, std::void_t<typename F::header_type>> { using type = typename F::header_type; };

template <class F, class = void>
struct options_of : std::integral_constant<unsigned, 0> {};
template <class F>
struct options_of<F, std::void_t<decltype(F::options)>> : std::integral_constant<unsigned, F::options> {};

template <class F, class = void>
struct is_numbered : std::false_type {};
template <class F>
struct is_numbered<F, std::void_t<decltype(F::numbered)>> : std::integral_constant<bool, F::numbered> {};

template <class F, class = void>
struct has_content_extension : std::false_type {};
template <class F>
struct has_content_extension<
    F, std::void_t<decltype(F::content_extension(std::declval<bytestream&>(),
                                                 std::declval<const typename F::entry_type&>()))>>
    : std::true_type {};

template <class F, class = void>
struct has_member_name : std::false_type {};
template <class F>
struct has_member_name<F, std::void_t<decltype(F::member_name(std::declval<const typename F::entry_type&>()))>>
    : std::true_type {};

template <class F, class = void>
struct has_write_member : std::false_type {};
template <class F>
struct has_write_member<F, std::void_t<decltype(F::write_member(
                               std::declval<bytestream&>(), std::declval<const typename F::entry_type&>(),
                               std::declval<const char*>(), std::declval<const _callbackinfo*>(), true))>>
    : std::true_type {};

template <class F, class = void>
struct has_free_entries : std::false_type {};
template <class F>
struct has_free_entries<F, std::void_t<decltype(F::free_entries(std::declval<typename F::entry_type*>(), 0u))>>
    : std::true_type {};

template <class F, class = void>
struct has_index_record : std::false_type {};
template <class F>
struct has_index_record<F, std::void_t<typename F::index_type>> : std::true_type {};

// Both directory forms hand out a heap block of entries and their count.
template <class F>
ERRCODE read_index(bytestream& s, typename F::entry_type** entries, uint32_t* count) {
    if constexpr (has_index_record<F>::value) {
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

// A check answers bool (yes or no) or an ERRCODE of its own.
inline ERRCODE check_code(bool ok) { return ok ? ERR_OK : ERR_NOT_SUPPORTED; }
inline ERRCODE check_code(ERRCODE r) { return r; }

template <class F>
void free_entries(typename F::entry_type* entries, uint32_t count) {
    if constexpr (has_free_entries<F>::value)
        F::free_entries(entries, count);
    else
        (void)count, heap_free(entries);
}

template <class F>
const char* member_name(const typename F::entry_type& e) {
    if constexpr (has_member_name<F>::value)
        return F::member_name(e);
    else
        return e.name;
}

template <class F>
ERRCODE write_member(bytestream& s, const typename F::entry_type& e, const char* path, const _callbackinfo* cb,
                     bool with_progress) {
    if constexpr (has_write_member<F>::value)
        return F::write_member(s, e, path, cb, with_progress);
    else
        return WriteOneFile(&s, (int)e.offset, (int)e.size, path, cb, with_progress, false);
}

template <class F>
const char* content_extension(bytestream& s, const typename F::entry_type& e) {
    if constexpr (has_content_extension<F>::value)
        return F::content_extension(s, e);
    else
        return "";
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

// ---------------------------------------------------------------------------------------------------------
// Picture frames

template <class F>
ERRCODE picture_is_supported(const char* file_name, HANDLE file_handle, int offset, _callbackinfo* cb) {
    using S = typename frame_detail::stream_of<F>::type;
    constexpr unsigned opts = frame_detail::options_of<F>::value;
    S s(cb);
    if (!s.open_handle_auto(file_name, file_handle, (uint32_t)offset)) {
        s.close();
        return (opts & FRAME_OPEN_ANSWER_2) ? ERR_NOT_SUPPORTED : ERR_OPEN;
    }
    ERRCODE r;
    if constexpr ((opts & FRAME_SINGLE_HOOK) != 0) {
        r = F::read_picture(s, nullptr, cb, nullptr, false);
    } else {
        typename frame_detail::header_of<F>::type header{};
        r = frame_detail::check_code(F::check_picture(s, header, nullptr));
    }
    s.close();
    return r;
}

template <class F>
ERRCODE get_picture(const char* file_name, HANDLE file_handle, int offset, _pixelinfo** info_out, BYTE** bits_out,
                    _callbackinfo* cb) {
    using S = typename frame_detail::stream_of<F>::type;
    using H = typename frame_detail::header_of<F>::type;
    constexpr unsigned opts = frame_detail::options_of<F>::value;
    S s(cb);
    if (!s.open_handle_auto(file_name, file_handle, (uint32_t)offset)) {
        s.close();
        return ERR_OPEN;
    }
    H header{};
    if constexpr ((opts & FRAME_CHECK_FIRST) != 0) {
        ERRCODE r = frame_detail::check_code(F::check_picture(s, header, nullptr));
        if (r != ERR_OK) {
            s.close();
            return (opts & FRAME_CHECK_RESULT_MAPPED) ? ERR_NOT_SUPPORTED : r;
        }
        // The check runs again below, into the record, from the start of the data.
        header = H{};
        s.seek(0, SEEK_FROM_START);
    }
    auto* info = (_pixelinfo*)heap_alloc(sizeof(_pixelinfo));
    if (!info) {
        s.close();
        return ERR_NO_MEMORY;
    }
    BYTE* bits = nullptr;
    ERRCODE r;
    if constexpr ((opts & FRAME_SINGLE_HOOK) != 0) {
        r = F::read_picture(s, info, cb, &bits, true);
    } else {
        r = frame_detail::check_code(F::check_picture(s, header, info));
        if (r != ERR_OK) {
            s.close();
            heap_free(info);
            return (opts & FRAME_CHECK_RESULT_MAPPED) ? ERR_NOT_SUPPORTED : r;
        }
        if constexpr ((opts & FRAME_NO_FILL) == 0) F::fill_pixelinfo(s, header, info);
        if constexpr ((opts & FRAME_BMP_DECODER) != 0) {
            r = DIB_MakePixel(s, header, info, cb, &bits);
        } else if constexpr ((opts & FRAME_REPORTER) != 0) {
            progress_reporter reporter(100, 5, cb);
            r = F::decode_picture(s, header, info, reporter, &bits);
        } else {
            r = F::decode_picture(s, header, info, cb, &bits);
        }
    }
    s.close();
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
    if (!s.open_handle_auto(file_name, file_handle, (uint32_t)offset)) {
        s.close();
        return ERR_OPEN;
    }
    ERRCODE r = frame_detail::check_code(F::check_multi(s, header));
    s.close();
    return r;
}

template <class F>
ERRCODE get_multi_picture(const char* file_name, HANDLE file_handle, int offset, int* count_out,
                          _pixelinfo*** infos_out, BYTE*** bits_out, _callbackinfo* cb) {
    using S = typename frame_detail::stream_of<F>::type;
    typename F::header_type header{};
    S s(cb);
    if (!s.open_handle_auto(file_name, file_handle, (uint32_t)offset)) {
        s.close();
        return ERR_OPEN;
    }
    ERRCODE r = frame_detail::check_code(F::check_multi(s, header));
    if (r != ERR_OK) {
        s.close();
        return r;
    }
    uint64_t n = (uint64_t)header.count;
    auto** infos = (_pixelinfo**)heap_alloc_array(n, sizeof(void*));
    auto** bits = (BYTE**)heap_alloc_array(n, sizeof(void*));
    if (!infos || !bits || n > 0x7FFFFFFF) {
        s.close();
        heap_free(infos);
        heap_free(bits);
        return ERR_NO_MEMORY;
    }
    r = F::decode_multi(s, header, cb, infos, bits);
    s.close();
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

// AIS-1 and AIS-2: the directory parses, through a buffered borrowed handle with the shortcut resolved.
template <class F>
ERRCODE archive_is_supported(const char* file_name, HANDLE file_handle, int offset, _callbackinfo* cb) {
    bytestream s(cb);
    if (!s.open_handle_resolve(file_name, file_handle, (uint32_t)offset, 0)) {
        s.close();
        return ERR_OPEN;
    }
    typename F::entry_type* entries = nullptr;
    uint32_t count = 0;
    ERRCODE r = frame_detail::read_index<F>(s, &entries, &count);
    if (r == ERR_OK) frame_detail::free_entries<F>(entries, count);
    s.close();
    return r;
}

template <class F>
ERRCODE extract_files(const char* archive_path, int offset, const char* out_dir, _callbackinfo* cb_in) {
    const _callbackinfo* cb = callbackinfo_or_empty(cb_in);
    bytestream s(const_cast<_callbackinfo*>(cb));
    if (!s.open_file_resolve(archive_path, GENERIC_READ, OPEN_EXISTING, (uint32_t)offset, WHOLE_FILE)) {
        s.close();
        return ERR_OPEN;
    }
    typename F::entry_type* entries = nullptr;
    uint32_t count = 0;
    ERRCODE r = frame_detail::read_index<F>(s, &entries, &count);
    if (r != ERR_OK) {
        s.close();
        return r;
    }
    {
        progress_reporter reporter(100, 2, cb);
        char path[PATH_BUFFER];
        for (uint32_t i = 0; i < count && r == ERR_OK; i++) {
            if (reporter.update((int)((uint64_t)i * 100 / count), false)) {
                r = ERR_CANCELLED;
                break;
            }
            if constexpr (frame_detail::is_numbered<F>::value)
                r = numbered_member_name(path, out_dir, archive_path, i + 1,
                                         frame_detail::content_extension<F>(s, entries[i]));
            else
                r = member_output_path(path, out_dir, frame_detail::member_name<F>(entries[i]));
            if (r == ERR_OK) r = frame_detail::write_member<F>(s, entries[i], path, cb, false);
        }
    }
    frame_detail::free_entries<F>(entries, count);
    s.close();
    return r;
}

template <class F>
ERRCODE extract_one_file(const char* archive_path, int offset, const char* out_dir, const char* member_name,
                         _callbackinfo* cb_in) {
    const _callbackinfo* cb = callbackinfo_or_empty(cb_in);
    uint32_t wanted = 0;
    const char* wanted_extension = nullptr;
    if constexpr (frame_detail::is_numbered<F>::value) {
        ERRCODE r = parse_numbered_member_name(member_name, archive_path, cb, &wanted, &wanted_extension);
        if (r != ERR_OK) return r;
    }
    bytestream s(const_cast<_callbackinfo*>(cb));
    if (!s.open_file_resolve(archive_path, GENERIC_READ, OPEN_EXISTING, (uint32_t)offset, WHOLE_FILE)) {
        s.close();
        return ERR_OPEN;
    }
    typename F::entry_type* entries = nullptr;
    uint32_t count = 0;
    ERRCODE r = frame_detail::read_index<F>(s, &entries, &count);
    if (r != ERR_OK) {
        s.close();
        return r;
    }
    uint32_t found = count;
    if constexpr (frame_detail::is_numbered<F>::value) {
        if (wanted <= count &&
            member_names_equal(frame_detail::content_extension<F>(s, entries[wanted - 1]), wanted_extension, cb))
            found = wanted - 1;
    } else {
        for (uint32_t i = 0; i < count; i++) {
            if (member_names_equal(frame_detail::member_name<F>(entries[i]), member_name, cb)) {
                found = i;
                break;
            }
        }
    }
    if (found == count) {
        r = ERR_NO_MEMBER;
    } else {
        char path[PATH_BUFFER];
        r = member_output_path(path, out_dir, member_name);
        if (r == ERR_OK) r = frame_detail::write_member<F>(s, entries[found], path, cb, true);
    }
    frame_detail::free_entries<F>(entries, count);
    s.close();
    return r;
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

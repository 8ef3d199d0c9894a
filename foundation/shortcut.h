// Archive member output: shortcut texts, the output-path check, and the writers of member files.
#pragma once

#include <cstdint>

#include "plugin_api.h"

constexpr char SHORTCUT_MAGIC[] = "Vexilmora Archive Shortcut 2\n";
constexpr uint32_t SHORTCUT_MAGIC_LENGTH = 29;
constexpr uint32_t PATH_BUFFER = 260;

// Formats into buf of size bytes with snprintf; false when the result does not fit (nothing is cut).
bool format_bounded(char* buf, size_t size, const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// The one check that keeps archive output inside out_dir: false for a member name with a drive, a leading
// separator or a ".." part (and, on Windows, a ':' anywhere or a device name such as CON or NUL as a part, the
// name split both as code page 932 splits it and at every separator byte, as another code page may).
bool member_name_is_safe(const char* member_name);

// Whether a shortcut text that names this archive path is followed: not for a network or namespace path (two
// separators of either kind first, or \??\) nor for a path with a device name as a part, split as code page 932
// splits it, on both targets alike; on Windows also not when a part is a device name with the path split at every
// separator byte.
bool shortcut_path_is_followed(const char* path);

// out = out_dir followed by member_name, in a PATH_BUFFER-byte buffer. ERR_WRITE when the name is not safe
// or the path does not fit.
ERRCODE member_output_path(char* out, const char* out_dir, const char* member_name);

// The length of path's folder: up to and including its last separator (never the second byte of a double-byte
// character, cp932::char_length); 0 when it has none.
size_t folder_length(const char* path);

// What walk_member_path does with a directory part of the member's path that does not exist.
enum class missing_folders {
    left,  // left missing: the member's own creation then fails (on Linux the walk fails at once)
    made,  // made inside the part above it
};

// Where a member goes, as walk_member_path found it: the path the system is handed (out_dir followed by the
// member's name; on Linux with the layer's separators turned to '/'), the length of the output folder in it, and
// the member's last part. On Linux also the open directory that holds that last part, closed with the place.
struct member_place {
    char path[PATH_BUFFER];
    size_t folder = 0;
    const char* name = nullptr;
#if !defined(_WIN32)
    int dir = -1;
    ~member_place();
#endif
    member_place() = default;
    member_place(const member_place&) = delete;
    member_place& operator=(const member_place&) = delete;
};

// The one walk below the output folder, which every member file and member directory goes through: member_name
// under out_dir, after member_output_path's check, split as the system splits paths (on Windows by its file code
// page, on Linux as the layer does: at every '/' byte, where the kernel splits, and at a '\\' that is no second
// byte of a code page 932 character, cp932::char_length). The output folder ends at out_dir's last separator; it
// is the user's choice and may itself be a link, and out_dir's last piece, when it has no separator at its end,
// joins the member's first part and counts as a part. No directory part below it may be a link, and a missing one
// is made when asked: on Linux each part is opened without following a link, and made inside the part above it;
// on Windows a reparse point (a link or a junction) fails the walk, checked at every separator byte, also the
// second byte of a double-byte character, as another code page splits there. False when the name is not safe,
// the path does not fit, or a part is a link or cannot be entered or made.
bool walk_member_path(const char* out_dir, const char* member_name, missing_folders missing, member_place* place);

// The one place member files are created (every member writer goes through it): member_name under out_dir,
// through walk_member_path, whose directory parts must exist. A link (on Windows a reparse point) or a directory
// standing at the member's name fails, and a file standing there is replaced (removed, then created anew), so a
// hard link to a file elsewhere keeps its bytes. On Windows an entry standing there also fails unless its final
// path is the output folder's followed by the member's name (a link to a file may be reported as an ordinary
// file, as wine does). INVALID_HANDLE_VALUE when it cannot.
HANDLE create_member_file(const char* out_dir, const char* member_name);

class bytestream;

// Whether a member of `archive` is written as a shortcut text: the host asks for shortcuts (CB_WRITE_SHORTCUTS),
// the archive's name and positions place its bytes in a file (bytestream::positions_in_file), and the reader
// follows that name from the text's name line as it is, from any folder: at most PATH_BUFFER - 1 bytes, the most
// the reader takes, no line feed, which would end the line, a whole path (on Linux from '/', on Windows from a
// drive and a separator) and one shortcut_path_is_followed accepts (no device part, no network or namespace path).
// An archive held in a memory block (read through a shortcut whose member the host unpacked or descrambled) has no
// file position to name, and an archive named relative to the current folder or by a path the reader would not
// follow no name a text can give: their members are written as data, as if the host had not asked, with the same
// progress and errors. Every member writer asks this before it writes a shortcut text. cb may be null (no
// shortcuts).
bool writes_shortcut(bytestream& archive, const _callbackinfo* cb);

// Formats the five shortcut lines for the member at `offset` of archive's window: the archive's name, the
// member's position in that file (base_offset() + offset) and its size, unsigned; false when they do not fit or
// no text names archive's bytes (writes_shortcut).
bool format_shortcut_text(char* buf, size_t size, bytestream& archive, uint32_t offset, uint32_t member_size,
                          const char* tag);

// The shortcut half of a member writer, for the member at `offset` of archive's window, once writes_shortcut
// has said yes: creates the member file (ERR_WRITE when it cannot), reports progress 0 when with_progress
// (ERR_CANCELLED when the host stops), writes the five lines and the plug-in's tail (none for stored members). A
// file left by a failure stays. ERR_INTERNAL, writing nothing, when writes_shortcut would have said no.
ERRCODE write_member_shortcut(bytestream& archive, uint32_t offset, uint32_t member_size, const char* out_dir,
                              const char* member_name, const _callbackinfo* cb, bool with_progress, const void* tail,
                              uint32_t tail_length);

constexpr uint32_t WRITE_CHUNK = 0x10000;

// The data half: creates the member file (ERR_WRITE when it cannot) and copies length bytes from offset of src's
// window in WRITE_CHUNK pieces, reporting progress before each when with_progress (ERR_CANCELLED when the host
// stops). Bytes src cannot deliver are written as zeros. A file left by a failure stays. A chunk_filter, when
// given, rewrites each chunk in place before it is written (members stored scrambled byte by byte).
ERRCODE write_member_data(bytestream& src, uint32_t offset, uint32_t length, const char* out_dir,
                          const char* member_name, const _callbackinfo* cb, bool with_progress,
                          void (*chunk_filter)(BYTE* chunk, uint32_t length) = nullptr);

// WriteOneFile's work for the frames, with the output folder and the member name apart: a shortcut text when
// writes_shortcut says so and not force_data, else the data. cb must not be null.
ERRCODE write_stored_member(bytestream& src, uint32_t offset, uint32_t member_size, const char* out_dir,
                            const char* member_name, const _callbackinfo* cb, bool with_progress, bool force_data);

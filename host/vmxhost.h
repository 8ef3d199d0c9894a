// The reference host: loads plug-ins, serves their callbacks, calls their exports and turns pictures into PNG.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugin_api.h"

namespace vmx {

// The longest path a plug-in is handed back by the host's find_companion (its buffer holds 260 bytes with the
// NUL), and the longest folder part the run time's path splitter keeps whole. A plug-in that reads a file beside
// its input refuses an input whose path or folder is longer with ERR_OPEN.
constexpr size_t LONGEST_HANDED_PATH = 259;
constexpr size_t LONGEST_SPLIT_FOLDER = 255;

// "ERR_OPEN" and the like; "ERR_<n>" for a number no plug-in should produce.
std::string errcode_name(int code);
// One plain sentence saying what the code means to a user.
const char* errcode_sentence(int code);

// ---------------------------------------------------------------------------------------------------------
// Information strings and file patterns

enum class plugin_kind { picture, archive, multi };

struct plugin_info {
    std::string text;         // the whole information string
    plugin_kind kind = plugin_kind::picture;
    std::string kind_name;    // "DEC5", "ARC5" or "MDC3"
    std::string constant;     // "NOUSEMACBIN"
    int number = 0;           // 1, 3 or 5
    std::string short_name;
    std::vector<std::string> patterns;
};

// Parses "KIND/NOUSEMACBIN/N/short/pat;pat". False for another field count, an unknown kind, an empty short
// name, a number that is not decimal or no pattern.
bool parse_plugin_info(const std::string& text, plugin_info* out);

// Case-insensitive match of one pattern ("*", "*.EXT", with "*" and "?" anywhere) against the file-name part
// of a path. Only ASCII letters are folded; the byte after a lead byte of the system's code page (on Linux code
// page 932) is never folded.
bool pattern_matches(const std::string& pattern, const std::string& path);
bool patterns_match(const std::vector<std::string>& patterns, const std::string& path);

// The same folding for two whole names.
bool names_equal_nocase(const std::string& a, const std::string& b);

// ---------------------------------------------------------------------------------------------------------
// Pictures handed out by plug-ins

// One picture as a plug-in handed it out; frees both blocks on the process heap.
class picture {
public:
    picture() = default;
    picture(_pixelinfo* info, BYTE* bits) : info_(info), bits_(bits) {}
    ~picture();
    picture(picture&& other) noexcept;
    picture& operator=(picture&& other) noexcept;
    picture(const picture&) = delete;
    picture& operator=(const picture&) = delete;

    const _pixelinfo* info() const { return info_; }
    const BYTE* bits() const { return bits_; }

private:
    _pixelinfo* info_ = nullptr;
    BYTE* bits_ = nullptr;
};

// A top-down image with 3 (RGB) or 4 (RGBA) bytes per pixel.
struct image {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    std::vector<uint8_t> pixels;  // width * channels bytes per row, no padding
};

// Largest width or height the host converts; libpng refuses larger ones by default as well.
constexpr uint32_t MAX_IMAGE_DIMENSION = 1000000;
// Largest pixel block the host reads and largest image it builds.
constexpr uint64_t MAX_IMAGE_BYTES = 0x7FFFFFFF;

// Whether a _pixelinfo and its bottom-up pixel block can be read: positive width and height up to
// MAX_IMAGE_DIMENSION, 1, 4, 8 or 24 bits per pixel, and a block of at least biHeight rows of the stride (rows
// padded to 4 bytes). bits_size is the size of the block when known (0: unknown, trusted). False with a reason.
bool check_picture(const _pixelinfo& info, const BYTE* bits, uint64_t bits_size, std::string* error);
// The size of a block handed out by a plug-in, as the allocator tells it (never 0 for a real block).
uint64_t handed_out_size(const BYTE* bits);

// Converts a picture that check_picture accepts into a top-down image: RGBA when the record names a transparent
// colour (that colour, or that palette index, gets alpha 0), else RGB. False with a reason when the record is
// unusable or the image would pass MAX_IMAGE_BYTES.
bool picture_to_image(const _pixelinfo& info, const BYTE* bits, uint64_t bits_size, image* out,
                      std::string* error);
// The same for a picture handed out by a plug-in; the block's size is taken from the allocator.
bool picture_to_image(const picture& pic, image* out, std::string* error);

// How the PNG writer compresses: zlib's level (0-9) and strategy (Z_DEFAULT_STRATEGY, Z_RLE, ...) and the row
// filters libpng may use (PNG_FILTER_* bits; several make it choose per row).
struct png_settings {
    int level;
    int strategy;
    int filters;
};
// What write_png uses for palette pictures and for 24-bit ones, chosen by measurement (bench/png_bench.cpp,
// docs/PERFORMANCE.md).
extern const png_settings PNG_PALETTE_SETTINGS;
extern const png_settings PNG_COLOUR_SETTINGS;

// Where an encoded PNG goes, a piece at a time; false stops the encoder.
typedef bool (*png_output_fn)(void* context, const uint8_t* data, size_t size);

// Encodes a picture that check_picture accepts as PNG with the given settings, in the form nearest to it: a 1-, 4- or 8-bit picture as
// a palette PNG of that depth (its transparent index as a tRNS entry), a 24-bit one as RGB, or as RGBA when it
// names a transparent colour. Rows go out one at a time straight from the block; only the RGBA form converts,
// a row at a time. Read back with libpng's expansion, the pixels are those picture_to_image gives.
bool encode_png(const _pixelinfo& info, const BYTE* bits, uint64_t bits_size, const png_settings& settings,
                png_output_fn output, void* context, std::string* error);
// The same into a file; a picture handed out by a plug-in.
bool write_png(const std::string& path, const picture& pic, std::string* error);
bool read_png(const std::string& path, image* out, std::string* error);

// The picture exactly as the plug-in handed it out: the 1084-byte _pixelinfo, then the biHeight rows of the
// pixel block. False with a reason for a picture that check_picture refuses.
bool write_raw(const std::string& path, const picture& pic, std::string* error);

// ---------------------------------------------------------------------------------------------------------
// Plug-ins

extern "C" {
typedef int (*GetVexilmoraPluginInfo_fn)(char*, int);
typedef ERRCODE (*IsSupported_fn)(const char*, HANDLE, int, _callbackinfo*);
typedef ERRCODE (*GetPicture_fn)(const char*, HANDLE, int, _pixelinfo**, BYTE**, _callbackinfo*);
typedef ERRCODE (*GetMultiPicture_fn)(const char*, HANDLE, int, int*, _pixelinfo***, BYTE***, _callbackinfo*);
typedef ERRCODE (*ExtractFiles_fn)(const char*, int, const char*, _callbackinfo*);
typedef ERRCODE (*ExtractOneFile_fn)(const char*, int, const char*, const char*, _callbackinfo*);
typedef ERRCODE (*ExtractShortcut_fn)(const char*, int, int, const char*, int, _callbackinfo*, BYTE**, int*);
typedef int (*Configure_fn)(HWND, int);
}

// The raw exports of a loaded plug-in; those the plug-in lacks are null.
struct plugin_exports {
    GetVexilmoraPluginInfo_fn GetVexilmoraPluginInfo = nullptr;
    IsSupported_fn IsSupported = nullptr;
    GetPicture_fn GetPicture = nullptr;
    GetMultiPicture_fn GetMultiPicture = nullptr;
    ExtractFiles_fn ExtractFiles = nullptr;
    ExtractOneFile_fn ExtractOneFile = nullptr;
    ExtractShortcut_fn ExtractShortcut = nullptr;
    Configure_fn Configure = nullptr;
};

// A loaded plug-in. The host answers ERR_OPEN itself when an input is not a regular file it can open, and
// ERR_NOT_SUPPORTED for an export the plug-in lacks.
class plugin {
public:
    // Loads the module (dlopen with RTLD_LOCAL | RTLD_NOW, LoadLibrary on Windows), reads and parses the
    // information string and checks that the exports of its kind are there. Null with a reason in *error
    // otherwise.
    static std::unique_ptr<plugin> load(const std::string& path, std::string* error);
    ~plugin();
    plugin(const plugin&) = delete;
    plugin& operator=(const plugin&) = delete;

    const std::string& path() const { return path_; }
    // The file name without directory and ".vmx", e.g. "tcg-pic".
    const std::string& name() const { return name_; }
    const plugin_info& info() const { return info_; }
    const plugin_exports& exports() const { return exports_; }

    // The exports, called on a fresh read-only handle of the input where they take one, and handed the input's
    // absolute path (sys::absolute_path), as a viewer hands them a file: names a plug-in writes from it, such as
    // the archive line of a shortcut text, are then read back from any folder. Where no absolute path the system
    // opens can be formed (the current folder was removed, or the joined path is too long), they are handed the
    // name as typed, and the extraction calls ask for members as data, not texts. cb may be null. The extraction
    // calls write the plug-in's short name into cb->shortcut_tag first and pass out_dir with a trailing "/" added
    // when it lacks one.
    ERRCODE is_supported(const std::string& file, int offset, _callbackinfo* cb) const;
    ERRCODE get_picture(const std::string& file, int offset, _callbackinfo* cb, picture* out) const;
    ERRCODE get_multi_picture(const std::string& file, int offset, _callbackinfo* cb,
                              std::vector<picture>* out) const;
    ERRCODE extract_files(const std::string& archive, int offset, const std::string& out_dir,
                          _callbackinfo* cb) const;
    ERRCODE extract_one_file(const std::string& archive, int offset, const std::string& out_dir,
                             const std::string& member, _callbackinfo* cb) const;
    // On ERR_OK the decoded member (taken over from the plug-in's block).
    ERRCODE extract_shortcut(const std::string& archive, int offset, int size, const std::string& tail,
                             _callbackinfo* cb, std::vector<uint8_t>* out) const;

private:
    plugin() = default;
    void* module_ = nullptr;
    std::string path_;
    std::string name_;
    plugin_info info_;
    plugin_exports exports_;
};

// Every *.vmx file in dir, sorted by name; empty when dir cannot be read.
std::vector<std::string> find_plugin_files(const std::string& dir);

// A plug-in file as the host knows it before asking it anything.
struct plugin_file {
    std::string path;
    std::string name;  // the file name without directory and ".vmx"
    // Its information string, read from the file's string resource without loading it; from the loaded plug-in
    // for a file without that resource. Unknown (known false) when the plug-in could not be loaded: see error.
    bool known = false;
    plugin_info info;
    std::string error;
};

// The host session: the _callbackinfo it passes, its three callbacks, and the plug-ins it has loaded. Several
// sessions may live at once; each callback finds its session through the record it is given.
class host {
public:
    // Plug-ins are looked up in these directories, in order.
    explicit host(std::vector<std::string> plugin_dirs);
    ~host();
    host(const host&) = delete;
    host& operator=(const host&) = delete;

    // The record to pass to plug-ins. Tests may replace its callbacks or flags.
    _callbackinfo* cb() { return &cb_; }

    // Called for each progress report; a non-zero answer cancels the request. Unset: never cancels.
    std::function<int(int done, int total)> progress_observer;

    // Every plug-in file in the directories, sorted by directory and name.
    std::vector<std::string> plugin_files() const;
    // The same with each file's information string, learnt once per session. Plug-ins are loaded only where
    // their string resource cannot be read from the file, so the cost of a request grows with the plug-ins it
    // asks, not with those present.
    const std::vector<plugin_file>& catalogue();
    // Loads (once) and returns the plug-in at path; null with a reason otherwise.
    plugin* load(const std::string& path, std::string* error);
    // Loads every plug-in; those that fail to load are reported through errors (path: reason).
    std::vector<plugin*> load_all(std::vector<std::string>* errors);
    // By file name without ".vmx" ("tcg-pic") or by short name ("tcg"); null when none. Loads only the one.
    plugin* find(const std::string& name);
    plugin* find_by_short_name(const std::string& short_name);

    // The default callbacks, installed in cb() by the constructor.
    static int progress_callback(int done, int total, const _callbackinfo* cb);
    static int find_companion_callback(const char* wanted, char* found, const _callbackinfo* cb);
    static int shortcut_reader_callback(const char* archive, int offset, int size, const char* tag,
                                        const void* tail, int tail_length, const _callbackinfo* cb, void** data,
                                        int* data_size);

    // What the default find_companion does: the path beside wanted whose file name equals wanted's name
    // case-insensitively (an exact match first); empty when there is none.
    static std::string find_companion_path(const std::string& wanted);

    // A shortcut naming an archive that is itself a shortcut with a tail makes the reader call itself; deeper
    // than this it declines.
    static constexpr int MAX_SHORTCUT_DEPTH = 4;

private:
    _callbackinfo cb_{};
    std::vector<std::string> dirs_;
    std::map<std::string, std::unique_ptr<plugin>> loaded_;
    std::vector<plugin_file> catalogue_;
    bool catalogued_ = false;
    int shortcut_depth_ = 0;
};

}  // namespace vmx

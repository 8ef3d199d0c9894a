// The reference host library: plug-in loading, information strings, callbacks, export calls and PNG output.
#include "vmxhost.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "portable.h"

namespace vmx {

// ---------------------------------------------------------------------------------------------------------
// Result codes

std::string errcode_name(int code) {
    switch (code) {
    case ERR_OK: return "ERR_OK";
    case ERR_CANCELLED: return "ERR_CANCELLED";
    case ERR_NOT_SUPPORTED: return "ERR_NOT_SUPPORTED";
    case ERR_CORRUPT: return "ERR_CORRUPT";
    case ERR_NO_MEMORY: return "ERR_NO_MEMORY";
    case ERR_OPEN: return "ERR_OPEN";
    case ERR_PAST_END: return "ERR_PAST_END";
    case ERR_DIALOG: return "ERR_DIALOG";
    case ERR_INTERNAL: return "ERR_INTERNAL";
    case ERR_WRITE: return "ERR_WRITE";
    case ERR_READ: return "ERR_READ";
    case ERR_NO_MEMBER: return "ERR_NO_MEMBER";
    case ERR_BAD_SHORTCUT: return "ERR_BAD_SHORTCUT";
    default: return "ERR_" + std::to_string(code);
    }
}

const char* errcode_sentence(int code) {
    switch (code) {
    case ERR_OK: return "Done.";
    case ERR_CANCELLED: return "The request was cancelled.";
    case ERR_NOT_SUPPORTED: return "The data is not in a format this plug-in reads.";
    case ERR_CORRUPT: return "The format is recognised but its packed or inner data is broken.";
    case ERR_NO_MEMORY: return "Memory for the request could not be had.";
    case ERR_OPEN: return "The input could not be opened.";
    case ERR_PAST_END: return "The data starts at or after the end of the file.";
    case ERR_DIALOG: return "The settings dialog could not be shown.";
    case ERR_INTERNAL: return "A decoding step could not run.";
    case ERR_WRITE: return "An output file or directory could not be created or fully written.";
    case ERR_READ: return "The input could not be read.";
    case ERR_NO_MEMBER: return "The archive holds no member of that name.";
    case ERR_BAD_SHORTCUT: return "The shortcut is not in this plug-in's form.";
    default: return "The plug-in answered with an unknown result.";
    }
}

// ---------------------------------------------------------------------------------------------------------
// Names and patterns

namespace {

bool is_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Upper-cases ASCII letters, leaving both bytes of a double-byte character alone.
std::string fold(const std::string& s) {
    std::string out = s;
    for (size_t i = 0; i < out.size(); i++) {
        unsigned char c = (unsigned char)out[i];
        if (is_lead_byte(c) && i + 1 < out.size()) {
            i++;
            continue;
        }
        if (c >= 'a' && c <= 'z') out[i] = (char)(c - 'a' + 'A');
    }
    return out;
}

bool is_separator_at(const std::string& s, size_t i) { return s[i] == '/' || s[i] == '\\'; }

// Position of the last path separator, skipping the second byte of double-byte characters; npos when none.
size_t last_separator(const std::string& s) {
    size_t last = std::string::npos;
    for (size_t i = 0; i < s.size(); i++) {
        if (is_lead_byte((unsigned char)s[i]) && i + 1 < s.size()) {
            i++;
            continue;
        }
        if (is_separator_at(s, i)) last = i;
    }
    return last;
}

// The same path with every separator (not a trail byte) written as "/".
std::string forward_slashes(const std::string& s) {
    std::string out = s;
    for (size_t i = 0; i < out.size(); i++) {
        if (is_lead_byte((unsigned char)out[i]) && i + 1 < out.size()) {
            i++;
            continue;
        }
        if (out[i] == '\\') out[i] = '/';
    }
    return out;
}

std::string base_name(const std::string& path) {
    size_t sep = last_separator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// Iterative wildcard match: "*" any run of bytes, "?" one byte.
bool glob(const std::string& pattern, const std::string& text) {
    size_t p = 0, t = 0, star = std::string::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            p++;
            t++;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') p++;
    return p == pattern.size();
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = s.find(sep, start);
        parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

}  // namespace

bool parse_plugin_info(const std::string& text, plugin_info* out) {
    std::vector<std::string> fields = split(text, '/');
    if (fields.size() != 5) return false;
    plugin_info info;
    info.text = text;
    info.kind_name = fields[0];
    if (fields[0] == "DEC5")
        info.kind = plugin_kind::picture;
    else if (fields[0] == "ARC5")
        info.kind = plugin_kind::archive;
    else if (fields[0] == "MDC3")
        info.kind = plugin_kind::multi;
    else
        return false;
    info.constant = fields[1];
    const std::string& number = fields[2];
    if (number.empty() || number.size() > 4 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    info.number = std::stoi(number);
    info.short_name = fields[3];
    if (info.short_name.empty()) return false;
    for (const std::string& p : split(fields[4], ';'))
        if (!p.empty()) info.patterns.push_back(p);
    if (info.patterns.empty()) return false;
    *out = std::move(info);
    return true;
}

bool pattern_matches(const std::string& pattern, const std::string& path) {
    return glob(fold(pattern), fold(base_name(path)));
}

bool patterns_match(const std::vector<std::string>& patterns, const std::string& path) {
    for (const std::string& p : patterns)
        if (pattern_matches(p, path)) return true;
    return false;
}

bool names_equal_nocase(const std::string& a, const std::string& b) { return fold(a) == fold(b); }

// ---------------------------------------------------------------------------------------------------------
// Pictures

picture::~picture() {
    sys::release_block(info_);
    sys::release_block(bits_);
}

picture::picture(picture&& other) noexcept : info_(other.info_), bits_(other.bits_) {
    other.info_ = nullptr;
    other.bits_ = nullptr;
}

picture& picture::operator=(picture&& other) noexcept {
    if (this != &other) {
        sys::release_block(info_);
        sys::release_block(bits_);
        info_ = other.info_;
        bits_ = other.bits_;
        other.info_ = nullptr;
        other.bits_ = nullptr;
    }
    return *this;
}

uint64_t pixel_block_stride(const BITMAPINFOHEADER& header) {
    const uint64_t row = ((uint64_t)header.biWidth * header.biBitCount + 7) / 8;
    return (row + 3) & ~(uint64_t)3;
}

bool picture_to_image(const _pixelinfo& info, const BYTE* bits, uint64_t bits_size, image* out,
                      std::string* error) {
    const BITMAPINFOHEADER& h = info.header;
    if (h.biWidth <= 0 || h.biHeight <= 0) {
        *error = "the picture has no positive width and height";
        return false;
    }
    if ((uint32_t)h.biWidth > MAX_IMAGE_DIMENSION || (uint32_t)h.biHeight > MAX_IMAGE_DIMENSION) {
        *error = "the picture is larger than " + std::to_string(MAX_IMAGE_DIMENSION) + " pixels across";
        return false;
    }
    const uint32_t depth = h.biBitCount;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24) {
        *error = "the picture has " + std::to_string(depth) + " bits per pixel";
        return false;
    }
    if (!bits) {
        *error = "the picture has no pixel block";
        return false;
    }
    const uint64_t width = (uint64_t)h.biWidth, height = (uint64_t)h.biHeight;
    // Both dimensions are at most 10^6, so none of these products can wrap.
    const uint64_t stride = pixel_block_stride(h);
    if (stride * height > MAX_IMAGE_BYTES) {
        *error = "the pixel block would be larger than the host reads";
        return false;
    }
    if (bits_size != 0 && bits_size < stride * height) {
        *error = "the pixel block is smaller than its header says";
        return false;
    }
    const bool keyed = info.transparent[3] == 0;
    const uint32_t channels = keyed ? 4 : 3;
    if (width * height * channels > MAX_IMAGE_BYTES) {
        *error = "the image would be larger than the host builds";
        return false;
    }

    image img;
    img.width = (uint32_t)width;
    img.height = (uint32_t)height;
    img.channels = channels;
    img.pixels.resize((size_t)(width * height * channels));
    for (uint64_t y = 0; y < height; y++) {
        const BYTE* src = bits + (height - 1 - y) * stride;  // bottom-up block
        uint8_t* dst = img.pixels.data() + y * width * channels;
        for (uint64_t x = 0; x < width; x++, dst += channels) {
            uint8_t r, g, b;
            bool clear;
            if (depth == 24) {
                b = src[x * 3];
                g = src[x * 3 + 1];
                r = src[x * 3 + 2];
                clear = keyed && b == info.transparent[0] && g == info.transparent[1] && r == info.transparent[2];
            } else {
                unsigned index;
                if (depth == 8)
                    index = src[x];
                else if (depth == 4)
                    index = (src[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F;
                else
                    index = (src[x / 8] >> (7 - (x & 7))) & 1;
                const RGBQUAD& q = info.palette[index];
                r = q.rgbRed;
                g = q.rgbGreen;
                b = q.rgbBlue;
                clear = keyed && index == info.transparent[0];
            }
            dst[0] = r;
            dst[1] = g;
            dst[2] = b;
            if (keyed) dst[3] = clear ? 0 : 255;
        }
    }
    *out = std::move(img);
    return true;
}

bool picture_to_image(const picture& pic, image* out, std::string* error) {
    if (!pic.info()) {
        *error = "the plug-in handed out no picture header";
        return false;
    }
    // The blocks come from the process heap, which knows their size; a header that claims more than the block
    // holds is refused instead of read past.
    uint64_t size = pic.bits() ? sys::block_size(pic.bits()) : 0;
    if (pic.bits() && size == 0) size = 1;  // never "unknown" for a real block
    return picture_to_image(*pic.info(), pic.bits(), size, out, error);
}

namespace {

void png_error_handler(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = message ? message : "libpng failed";
    png_longjmp(png, 1);
}

void png_warning_handler(png_structp, png_const_charp) {}

// No C++ object with a destructor lives in the frames that libpng's error jump leaves.
bool write_png_stream(FILE* f, const image& img, png_bytep* rows, std::string* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, png_error_handler, png_warning_handler);
    if (!png) {
        *error = "libpng could not start";
        return false;
    }
    png_infop pi = png_create_info_struct(png);
    if (!pi) {
        png_destroy_write_struct(&png, nullptr);
        *error = "libpng could not start";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &pi);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, pi, img.width, img.height, 8, img.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, pi);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &pi);
    return true;
}

struct png_read_state {
    image img;
    std::vector<png_bytep> rows;
};

bool read_png_stream(FILE* f, png_read_state* state, std::string* error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, error, png_error_handler, png_warning_handler);
    if (!png) {
        *error = "libpng could not start";
        return false;
    }
    png_infop pi = png_create_info_struct(png);
    if (!pi) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *error = "libpng could not start";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &pi, nullptr);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, pi);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, pi);
    const png_uint_32 width = png_get_image_width(png, pi);
    const png_uint_32 height = png_get_image_height(png, pi);
    const png_byte channels = png_get_channels(png, pi);
    if ((channels != 3 && channels != 4) || png_get_rowbytes(png, pi) != (size_t)width * channels)
        png_error(png, "unexpected PNG layout after conversion");
    // libpng's own limits keep width and height at 10^6, so this fits.
    state->img.width = width;
    state->img.height = height;
    state->img.channels = channels;
    state->img.pixels.resize((size_t)width * height * channels);
    state->rows.resize(height);
    for (png_uint_32 y = 0; y < height; y++) state->rows[y] = state->img.pixels.data() + (size_t)y * width * channels;
    png_read_image(png, state->rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &pi, nullptr);
    return true;
}

}  // namespace

bool write_png(const std::string& path, const image& img, std::string* error) {
    if (img.width == 0 || img.height == 0 || (img.channels != 3 && img.channels != 4) ||
        img.pixels.size() != (size_t)img.width * img.height * img.channels) {
        *error = "the image is empty or inconsistent";
        return false;
    }
    std::vector<png_bytep> rows(img.height);
    for (uint32_t y = 0; y < img.height; y++)
        rows[y] = const_cast<png_bytep>(img.pixels.data() + (size_t)y * img.width * img.channels);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        *error = path + ": " + strerror(errno);
        return false;
    }
    bool ok = write_png_stream(f, img, rows.data(), error);
    if (fclose(f) != 0 && ok) {
        *error = path + ": " + strerror(errno);
        ok = false;
    }
    return ok;
}

bool write_raw(const std::string& path, const picture& pic, std::string* error) {
    const _pixelinfo& info = *pic.info();
    const uint64_t block = pixel_block_stride(info.header) * (uint64_t)info.header.biHeight;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        *error = path + ": " + strerror(errno);
        return false;
    }
    bool ok = fwrite(&info, sizeof(info), 1, f) == 1 && fwrite(pic.bits(), 1, (size_t)block, f) == block;
    if (!ok) *error = path + ": " + strerror(errno);
    if (fclose(f) != 0 && ok) {
        *error = path + ": " + strerror(errno);
        ok = false;
    }
    return ok;
}

bool read_png(const std::string& path, image* out, std::string* error) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        *error = path + ": " + strerror(errno);
        return false;
    }
    png_read_state state;
    bool ok = read_png_stream(f, &state, error);
    fclose(f);
    if (ok) *out = std::move(state.img);
    return ok;
}

// ---------------------------------------------------------------------------------------------------------
// Plug-ins

namespace {

std::string with_trailing_slash(const std::string& dir) {
    if (dir.empty()) return "./";
    return sys::ends_with_path_separator(dir) ? dir : dir + "/";
}

void set_tag(_callbackinfo* cb, const std::string& tag) {
    if (!cb) return;
    size_t n = std::min(tag.size(), sizeof(cb->shortcut_tag) - 1);
    memcpy(cb->shortcut_tag, tag.data(), n);
    cb->shortcut_tag[n] = '\0';
}

}  // namespace

bool readable_regular_file(const std::string& path) {
    HANDLE h = sys::open_input(path);
    if (h == INVALID_HANDLE_VALUE) return false;
    sys::close_input(h);
    return true;
}

std::unique_ptr<plugin> plugin::load(const std::string& path, std::string* error) {
    void* module = sys::load_module(path, error);
    if (!module) return nullptr;
    std::unique_ptr<plugin> p(new plugin());
    p->module_ = module;
    p->path_ = path;
    p->name_ = base_name(path);
    if (p->name_.size() > 4 && p->name_.compare(p->name_.size() - 4, 4, ".vmx") == 0)
        p->name_.resize(p->name_.size() - 4);

    plugin_exports& e = p->exports_;
    e.GetVexilmoraPluginInfo = (GetVexilmoraPluginInfo_fn)sys::module_symbol(module, "GetVexilmoraPluginInfo");
    e.IsSupported = (IsSupported_fn)sys::module_symbol(module, "IsSupported");
    e.GetPicture = (GetPicture_fn)sys::module_symbol(module, "GetPicture");
    e.GetMultiPicture = (GetMultiPicture_fn)sys::module_symbol(module, "GetMultiPicture");
    e.ExtractFiles = (ExtractFiles_fn)sys::module_symbol(module, "ExtractFiles");
    e.ExtractOneFile = (ExtractOneFile_fn)sys::module_symbol(module, "ExtractOneFile");
    e.ExtractShortcut = (ExtractShortcut_fn)sys::module_symbol(module, "ExtractShortcut");
    e.Configure = (Configure_fn)sys::module_symbol(module, "Configure");
    if (!e.GetVexilmoraPluginInfo) {
        *error = "exports no GetVexilmoraPluginInfo";
        return nullptr;
    }

    char text[1024] = {};
    int n = e.GetVexilmoraPluginInfo(text, (int)sizeof(text));
    if (n < 0 || n >= (int)sizeof(text)) {
        *error = "GetVexilmoraPluginInfo answered " + std::to_string(n);
        return nullptr;
    }
    text[sizeof(text) - 1] = '\0';
    if (!parse_plugin_info(std::string(text, strnlen(text, (size_t)n)), &p->info_)) {
        *error = std::string("information string \"") + text + "\" is not KIND/NOUSEMACBIN/N/name/patterns";
        return nullptr;
    }
    const char* missing = nullptr;
    if (!e.IsSupported)
        missing = "IsSupported";
    else if (p->info_.kind == plugin_kind::picture && !e.GetPicture)
        missing = "GetPicture";
    else if (p->info_.kind == plugin_kind::multi && !e.GetMultiPicture)
        missing = "GetMultiPicture";
    else if (p->info_.kind == plugin_kind::archive && !e.ExtractFiles)
        missing = "ExtractFiles";
    else if (p->info_.kind == plugin_kind::archive && !e.ExtractOneFile)
        missing = "ExtractOneFile";
    if (missing) {
        *error = p->info_.kind_name + " plug-in exports no " + missing;
        return nullptr;
    }
    return p;
}

plugin::~plugin() {
    if (module_) sys::unload_module(module_);
}

ERRCODE plugin::is_supported(const std::string& file, int offset, _callbackinfo* cb) const {
    HANDLE h = sys::open_input(file);
    if (h == INVALID_HANDLE_VALUE) return ERR_OPEN;
    ERRCODE r = exports_.IsSupported(file.c_str(), h, offset, cb);
    sys::close_input(h);
    return r;
}

ERRCODE plugin::get_picture(const std::string& file, int offset, _callbackinfo* cb, picture* out) const {
    if (!exports_.GetPicture) return ERR_NOT_SUPPORTED;
    HANDLE h = sys::open_input(file);
    if (h == INVALID_HANDLE_VALUE) return ERR_OPEN;
    _pixelinfo* info = nullptr;
    BYTE* bits = nullptr;
    ERRCODE r = exports_.GetPicture(file.c_str(), h, offset, &info, &bits, cb);
    sys::close_input(h);
    if (r == ERR_OK) *out = picture(info, bits);
    return r;
}

ERRCODE plugin::get_multi_picture(const std::string& file, int offset, _callbackinfo* cb,
                                  std::vector<picture>* out) const {
    if (!exports_.GetMultiPicture) return ERR_NOT_SUPPORTED;
    HANDLE h = sys::open_input(file);
    if (h == INVALID_HANDLE_VALUE) return ERR_OPEN;
    int count = 0;
    _pixelinfo** infos = nullptr;
    BYTE** bits = nullptr;
    ERRCODE r = exports_.GetMultiPicture(file.c_str(), h, offset, &count, &infos, &bits, cb);
    sys::close_input(h);
    if (r != ERR_OK) return r;
    out->clear();
    // A count below zero or missing arrays cannot be walked; whatever the arrays hold is then lost, not read.
    if (count > 0 && infos && bits) {
        out->reserve((size_t)count);
        for (int i = 0; i < count; i++) out->emplace_back(infos[i], bits[i]);
    }
    sys::release_block(infos);
    sys::release_block(bits);
    return ERR_OK;
}

ERRCODE plugin::extract_files(const std::string& archive, int offset, const std::string& out_dir,
                              _callbackinfo* cb) const {
    if (!exports_.ExtractFiles) return ERR_NOT_SUPPORTED;
    set_tag(cb, info_.short_name);
    return exports_.ExtractFiles(archive.c_str(), offset, with_trailing_slash(out_dir).c_str(), cb);
}

ERRCODE plugin::extract_one_file(const std::string& archive, int offset, const std::string& out_dir,
                                 const std::string& member, _callbackinfo* cb) const {
    if (!exports_.ExtractOneFile) return ERR_NOT_SUPPORTED;
    set_tag(cb, info_.short_name);
    return exports_.ExtractOneFile(archive.c_str(), offset, with_trailing_slash(out_dir).c_str(), member.c_str(),
                                   cb);
}

ERRCODE plugin::extract_shortcut(const std::string& archive, int offset, int size, const std::string& tail,
                                 _callbackinfo* cb, std::vector<uint8_t>* out) const {
    if (!exports_.ExtractShortcut) return ERR_NOT_SUPPORTED;
    BYTE* data = nullptr;
    int data_size = 0;
    ERRCODE r = exports_.ExtractShortcut(archive.c_str(), offset, size, tail.data(), (int)tail.size(), cb, &data,
                                         &data_size);
    if (r != ERR_OK) return r;
    if (data_size > 0 && data)
        out->assign(data, data + data_size);
    else
        out->clear();
    sys::release_block(data);
    return ERR_OK;
}

std::vector<std::string> find_plugin_files(const std::string& dir) {
    std::vector<std::string> files;
    std::vector<std::string> names;
    if (!sys::list_directory(dir, &names)) return files;
    const std::string prefix = with_trailing_slash(dir);
    for (const std::string& name : names) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".vmx") == 0 && sys::is_regular_file(prefix + name))
            files.push_back(prefix + name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// ---------------------------------------------------------------------------------------------------------
// The host session

namespace {

// Which session owns which record; the callbacks look themselves up here, so a record the host does not own
// (a test's own) is answered as by a host without the callback instead of being read past its end.
std::map<const _callbackinfo*, host*>& sessions() {
    static std::map<const _callbackinfo*, host*> map;
    return map;
}

host* session_of(const _callbackinfo* cb) {
    auto it = sessions().find(cb);
    return it == sessions().end() ? nullptr : it->second;
}

}  // namespace

host::host(std::vector<std::string> plugin_dirs) : dirs_(std::move(plugin_dirs)) {
    cb_.progress = &host::progress_callback;
    cb_.find_companion = &host::find_companion_callback;
    cb_.shortcut_reader = &host::shortcut_reader_callback;
    sessions()[&cb_] = this;
}

host::~host() { sessions().erase(&cb_); }

std::vector<std::string> host::plugin_files() const {
    std::vector<std::string> all;
    for (const std::string& dir : dirs_) {
        std::vector<std::string> files = find_plugin_files(dir);
        all.insert(all.end(), files.begin(), files.end());
    }
    return all;
}

plugin* host::load(const std::string& path, std::string* error) {
    auto it = loaded_.find(path);
    if (it != loaded_.end()) return it->second.get();
    std::unique_ptr<plugin> p = plugin::load(path, error);
    if (!p) return nullptr;
    plugin* raw = p.get();
    loaded_[path] = std::move(p);
    return raw;
}

std::vector<plugin*> host::load_all(std::vector<std::string>* errors) {
    std::vector<plugin*> all;
    for (const std::string& path : plugin_files()) {
        std::string error;
        plugin* p = load(path, &error);
        if (p)
            all.push_back(p);
        else if (errors)
            errors->push_back(path + ": " + error);
    }
    return all;
}

plugin* host::find(const std::string& name) {
    for (plugin* p : load_all(nullptr))
        if (p->name() == name) return p;
    return find_by_short_name(name);
}

plugin* host::find_by_short_name(const std::string& short_name) {
    for (plugin* p : load_all(nullptr))
        if (p->info().short_name == short_name) return p;
    return nullptr;
}

int host::progress_callback(int done, int total, const _callbackinfo* cb) {
    host* h = session_of(cb);
    if (!h || !h->progress_observer) return 0;
    return h->progress_observer(done, total);
}

std::string host::find_companion_path(const std::string& wanted) {
    const std::string path = forward_slashes(wanted);
    const size_t sep = last_separator(path);
    const std::string prefix = sep == std::string::npos ? "" : path.substr(0, sep + 1);
    const std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    if (name.empty()) return "";

    if (sys::is_regular_file(path)) return path;

    std::vector<std::string> names;
    if (!sys::list_directory(prefix.empty() ? "." : prefix, &names)) return "";
    std::vector<std::string> matches;
    const std::string folded = fold(name);
    for (const std::string& entry : names) {
        if (fold(entry) != folded) continue;
        std::string candidate = prefix + entry;
        if (sys::is_regular_file(candidate)) matches.push_back(candidate);
    }
    if (matches.empty()) return "";
    std::sort(matches.begin(), matches.end());  // several spellings: the same answer every time
    return matches.front();
}

int host::find_companion_callback(const char* wanted, char* found, const _callbackinfo* cb) {
    if (!wanted || !found) return 0;
    std::string path = find_companion_path(wanted);
    if (path.empty() || path.size() > 259) return 0;
    memcpy(found, path.c_str(), path.size() + 1);
    return 1;
}

int host::shortcut_reader_callback(const char* archive, int offset, int size, const char* tag, const void* tail,
                                   int tail_length, const _callbackinfo* cb, void** data, int* data_size) {
    host* h = session_of(cb);
    if (!h || !archive || !tag || !data || !data_size || tail_length < 0 || (tail_length > 0 && !tail)) return 0;
    if (h->shortcut_depth_ >= MAX_SHORTCUT_DEPTH) return 0;
    plugin* p = h->find_by_short_name(tag);
    if (!p || !p->exports().ExtractShortcut) return 0;

    BYTE* out = nullptr;
    int out_size = 0;
    h->shortcut_depth_++;
    ERRCODE r = p->exports().ExtractShortcut(archive, offset, size, static_cast<const char*>(tail), tail_length,
                                             const_cast<_callbackinfo*>(cb), &out, &out_size);
    h->shortcut_depth_--;
    if (r != ERR_OK) return 0;
    if (out_size < 0 || (out_size > 0 && !out)) {
        sys::release_block(out);
        return 0;
    }
    if (!out) {
        // An empty member still needs a block the reader can own and free.
        out = static_cast<BYTE*>(sys::allocate_block(1));
        if (!out) return 0;
    }
    *data = out;
    *data_size = out_size;
    return 1;
}

}  // namespace vmx

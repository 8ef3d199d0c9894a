// The reference host library: plug-in loading, information strings, callbacks, export calls and PNG output.
#include "vmxhost.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "checked.h"
#include "portable.h"
#include "system_code_page.h"

namespace vmx {

// ---------------------------------------------------------------------------------------------------------
// Result codes

std::string errcode_name(int code) {
    // Each listed code returns its enumerator's spelling. Any other code n becomes "ERR_" followed
    // by n in decimal, so a negative unlisted code keeps its minus sign and no value is ever left
    // without a name.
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

// Every branch returns a string literal, so the pointer stays valid for the whole run and the
// caller must not free it. An unlisted code gets the one generic sentence rather than a null
// pointer.
const char* errcode_sentence(int code) {
    switch (code) {
    case ERR_OK: return "Done.";
    case ERR_CANCELLED: return "The request was cancelled.";
    case ERR_NOT_SUPPORTED: return "The data is not in a format that the plug-ins asked can read.";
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

// Calls at(i) for the place of every character of s that is not the second byte of a double-byte character, as
// the system reads a path (system_code_page::char_length).
template <class At>
void for_each_character(const std::string& s, At at) {
    // The step is char_length at each lead byte, so for a double-byte character at i the next call
    // is at i + 2. Its trail byte, which may equal '\\' or a lowercase ASCII letter, is never
    // handed to at().
    for (size_t i = 0; i < s.size(); i += system_code_page::char_length(s.c_str() + i)) at(i);
}

// Upper-cases ASCII letters, leaving both bytes of a double-byte character alone.
std::string fold(const std::string& s) {
    // Positions come from the untouched s while edits go to the copy, so changing a letter never
    // shifts where the next character starts.
    std::string out = s;
    for_each_character(s, [&](size_t i) {
        if (out[i] >= 'a' && out[i] <= 'z') out[i] = (char)(out[i] - 'a' + 'A');
    });
    return out;
}

// Position of the last path separator, skipping the second byte of double-byte characters; npos when none.
size_t last_separator(const std::string& s) {
    // The last separator of either kind wins. For "a/b\\c" this gives 3, and for "abc" it stays
    // npos.
    size_t last = std::string::npos;
    for_each_character(s, [&](size_t i) {
        if (s[i] == '/' || s[i] == '\\') last = i;
    });
    return last;
}

// The same path with every separator (not a second byte) written as "/".
std::string forward_slashes(const std::string& s) {
    // For example, "dir\\sub\\x.png" becomes "dir/sub/x.png". A '\\' that is the trail byte of a
    // double-byte character keeps its value.
    std::string out = s;
    for_each_character(s, [&](size_t i) {
        if (out[i] == '\\') out[i] = '/';
    });
    return out;
}

std::string base_name(const std::string& path) {
    // "C:\\pics\\A.JPG" gives "A.JPG". A path ending in a separator gives an empty name, and a
    // path with no separator is returned whole.
    size_t sep = last_separator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// Iterative wildcard match: "*" any run of bytes, "?" one byte.
bool glob(const std::string& pattern, const std::string& text) {
    // star remembers the pattern position of the latest '*', and resume the text position it was
    // last tried against. On a mismatch the star swallows one more byte and matching restarts just
    // after it. Trace "*.PNG" against "A.PNG": '*' sets star 0, resume 0. 'A' against '.' fails,
    // so t becomes 1, then ".PNG" matches byte for byte. Backtracking only to the latest star
    // suffices, so the loop stays linear in practice.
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
    // An empty pattern matches only empty text.
    return p == pattern.size();
}

// Empty fields are kept, so the result always has one more element than s has separators. "a//b"
// gives {"a","","b"} and "" gives {""}.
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
    // Exactly five fields are needed, so a '/' inside a name or pattern makes the string
    // unparseable.
    if (fields.size() != 5) return false;
    plugin_info info;
    info.text = text;
    info.kind_name = fields[0];
    // Only these three kind tags are accepted. kind_name keeps the tag exactly as written for
    // later messages.
    if (fields[0] == "DEC5")
        info.kind = plugin_kind::picture;
    else if (fields[0] == "ARC5")
        info.kind = plugin_kind::archive;
    else if (fields[0] == "MDC3")
        info.kind = plugin_kind::multi;
    else
        return false;
    // The second field is stored as text and not checked.
    info.constant = fields[1];
    const std::string& number = fields[2];
    // One to four decimal digits keep std::stoi in 0..9999, so it can neither throw nor overflow.
    // Leading zeros are allowed: "007" gives 7.
    if (number.empty() || number.size() > 4 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    info.number = std::stoi(number);
    info.short_name = fields[3];
    // An empty short name is refused because plug-ins are looked up and tagged by it.
    if (info.short_name.empty()) return false;
    for (const std::string& p : split(fields[4], ';'))
        if (!p.empty()) info.patterns.push_back(p);
    // At least one non-empty pattern must remain. "*.a;;" leaves {"*.a"}, while ";" leaves none
    // and fails.
    if (info.patterns.empty()) return false;
    *out = std::move(info);
    return true;
}

bool pattern_matches(const std::string& pattern, const std::string& path) {
    return glob(fold(pattern), fold(base_name(path)));
}

// The first matching pattern ends the search, and an empty list matches nothing.
bool patterns_match(const std::vector<std::string>& patterns, const std::string& path) {
    for (const std::string& p : patterns)
        if (pattern_matches(p, path)) return true;
    return false;
}

// Only ASCII letters are compared without case; every other byte must be equal.
bool names_equal_nocase(const std::string& a, const std::string& b) { return fold(a) == fold(b); }

// ---------------------------------------------------------------------------------------------------------
// Pictures

picture::~picture() {
    // A moved-from picture holds two null pointers, so only one owner ever releases a given pair
    // of blocks.
    sys::release_block(info_);
    sys::release_block(bits_);
}

// The source is emptied so that its destructor does not release the blocks now owned here.
picture::picture(picture&& other) noexcept : info_(other.info_), bits_(other.bits_) {
    other.info_ = nullptr;
    other.bits_ = nullptr;
}

picture& picture::operator=(picture&& other) noexcept {
    // Without the self-check, a self-move would release both blocks and then keep the freed
    // pointers.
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

namespace {

// A zero fourth byte marks a colour key. As convert_row reads it, bytes 0 to 2 hold blue, green
// and red for 24-bit pictures, while a palette picture uses byte 0 alone as the index.
bool has_transparent_colour(const _pixelinfo& info) { return info.transparent[3] == 0; }

// Bytes per row of the block, padded to 4, for a header that check_picture accepts.
uint64_t block_stride(const BITMAPINFOHEADER& h) {
    // The row_bytes result is ignored because callers only pass headers that check_picture
    // accepted. Width 10 at 4 bits needs 5 bytes, padded to a stride of 8. Width 3 at 24 bits
    // needs 9 bytes, padded to 12.
    uint32_t stride = 0;
    row_bytes((uint32_t)h.biWidth, h.biBitCount, nullptr, &stride);
    return stride;
}

// One row of the block as RGB, or as RGBA when keyed (alpha 0 at the transparent colour or index, else 255).
void convert_row(const _pixelinfo& info, const BYTE* src, uint32_t width, bool keyed, uint8_t* dst) {
    // For 4-bit rows an even x takes the high nibble, so byte 0xAB gives index 0xA at x = 0 and
    // 0xB at x = 1. One-bit rows read bit 7 first. The final else serves depth 1, the only depth
    // left after check_picture.
    const uint32_t depth = info.header.biBitCount;
    const uint32_t channels = keyed ? 4 : 3;
    for (uint32_t x = 0; x < width; x++, dst += channels) {
        uint8_t r, g, b;
        bool clear;
        if (depth == 24) {
            b = src[x * 3];
            g = src[x * 3 + 1];
            r = src[x * 3 + 2];
            // A 24-bit pixel is cleared only when all three bytes equal the stored blue, green and
            // red.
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
            // Palette pictures compare the index itself, not the colour it maps to, so another
            // entry of the same colour stays opaque.
            clear = keyed && index == info.transparent[0];
        }
        dst[0] = r;
        dst[1] = g;
        dst[2] = b;
        if (keyed) dst[3] = clear ? 0 : 255;
    }
}

}  // namespace

bool check_picture(const _pixelinfo& info, const BYTE* bits, uint64_t bits_size, std::string* error) {
    const BITMAPINFOHEADER& h = info.header;
    // A negative height, which would mean a top-down block, is refused here. That keeps every
    // accepted block bottom-up, as both row loops assume. The unsigned casts below are valid only
    // after this check.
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
    uint32_t stride;
    uint64_t block;
    // Both an overflow in the row width or in stride times height and a block over MAX_IMAGE_BYTES
    // are refused. For example, 100 by 50 at 8 bits gives stride 100 and a block of 5000 bytes.
    if (!row_bytes((uint32_t)h.biWidth, depth, nullptr, &stride) || !checked_mul(stride, (uint32_t)h.biHeight, &block) ||
        block > MAX_IMAGE_BYTES) {
        *error = "the pixel block would be larger than the host reads";
        return false;
    }
    // A bits_size of 0 means the size is unknown and skips the check. With the 5000-byte header
    // above, a known size of 4000 is refused.
    if (bits_size != 0 && bits_size < block) {
        *error = "the pixel block is smaller than its header says";
        return false;
    }
    return true;
}

// Returns 0 only for a null pointer, which check_picture refuses anyway. A live block whose size
// reads back as 0 is reported as 1, so the bits_size != 0 test still runs and refuses any header
// that needs more.
uint64_t handed_out_size(const BYTE* bits) {
    // The blocks come from the process heap, which knows their size; a header that claims more than the block
    // holds is refused instead of read past.
    if (!bits) return 0;
    const uint64_t size = sys::block_size(bits);
    return size == 0 ? 1 : size;  // never "unknown" for a real block
}

// Output row y is copied from block row height - 1 - y, which turns the bottom-up block top-down.
// With height 3, output row 0 comes from block row 2. Pixels are RGB, or RGBA when the picture has
// a colour key.
bool picture_to_image(const _pixelinfo& info, const BYTE* bits, uint64_t bits_size, image* out,
                      std::string* error) {
    if (!check_picture(info, bits, bits_size, error)) return false;
    const uint32_t width = (uint32_t)info.header.biWidth, height = (uint32_t)info.header.biHeight;
    const bool keyed = has_transparent_colour(info);
    const uint32_t channels = keyed ? 4 : 3;
    // Both dimensions are at most 10^6, so the product cannot wrap.
    if ((uint64_t)width * height * channels > MAX_IMAGE_BYTES) {
        *error = "the image would be larger than the host builds";
        return false;
    }
    // The source stride includes row padding, while output rows are packed at exactly width times
    // channels bytes.
    const uint64_t stride = block_stride(info.header);
    image img;
    img.width = width;
    img.height = height;
    img.channels = channels;
    // The buffer is zero-filled first, and every byte is then overwritten by convert_row.
    img.pixels.resize((size_t)width * height * channels);
    for (uint32_t y = 0; y < height; y++)
        convert_row(info, bits + (uint64_t)(height - 1 - y) * stride, width, keyed,
                    img.pixels.data() + (size_t)y * width * channels);
    *out = std::move(img);
    return true;
}

// The header pointer is checked here because check_picture dereferences it. The size comes from
// the heap block the plug-in handed out.
bool picture_to_image(const picture& pic, image* out, std::string* error) {
    if (!pic.info()) {
        *error = "the plug-in handed out no picture header";
        return false;
    }
    return picture_to_image(*pic.info(), pic.bits(), handed_out_size(pic.bits()), out, error);
}

// Both write smaller files than zlib's compress2 at level 1 makes of the same rows, in at most 1.5 times its
// time, on every kind of picture measured (docs/PERFORMANCE.md). Indices do not gain from filtering; colour
// rows gain most from the Sub filter, which, unlike Up, does not grow on dithered rows.
const png_settings PNG_PALETTE_SETTINGS = {3, Z_DEFAULT_STRATEGY, PNG_FILTER_NONE};
// write_png uses this for 24-bit pictures and PNG_PALETTE_SETTINGS for 1, 4 and 8 bits.
const png_settings PNG_COLOUR_SETTINGS = {3, Z_DEFAULT_STRATEGY, PNG_FILTER_SUB};

namespace {

// The error pointer is the caller's std::string, given when the libpng struct was created. After
// storing the message, png_longjmp returns to the setjmp in encode_png_rows or read_png_stream and
// never comes back here.
void png_error_handler(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = message ? message : "libpng failed";
    png_longjmp(png, 1);
}

// Warnings are dropped, so only errors reach the caller's message.
void png_warning_handler(png_structp, png_const_charp) {}

// Carries the caller's output function and its context through libpng as one io pointer.
struct png_sink {
    png_output_fn output;
    void* context;
};

void png_write_data(png_structp png, png_bytep data, size_t length) {
    auto* sink = static_cast<png_sink*>(png_get_io_ptr(png));
    // A false from the output becomes a libpng error, which jumps out and ends the whole encode
    // with this message.
    if (!sink->output(sink->context, data, length)) png_error(png, "the output could not be written");
}

// Nothing is buffered at this level, so a flush has nothing to do.
void png_flush_data(png_structp) {}

// The PNG form of a picture, worked out before libpng starts.
struct png_form {
    // These defaults describe an unkeyed 24-bit picture: 8-bit RGB rows written straight from the
    // block.
    int colour_type = PNG_COLOR_TYPE_RGB;
    int bit_depth = 8;
    bool convert = false;  // rows go through convert_row (RGBA)
    int palette_size = 0;  // PLTE entries of a palette picture
    png_color palette[256] = {};
    int alpha_size = 0;  // tRNS entries of a palette picture with a transparent index
    png_byte alpha[256] = {};
};

// A 24-bit picture without a key stays RGB, and a keyed one is converted to RGBA. Palette pictures
// keep their depth and their index rows are passed on untouched. That works because the block and
// PNG both put the leftmost pixel in the high bits, as convert_row reads them.
png_form form_of(const _pixelinfo& info, const BYTE* bits, uint64_t stride) {
    png_form form;
    const uint32_t depth = info.header.biBitCount;
    const bool keyed = has_transparent_colour(info);
    if (depth == 24) {
        if (keyed) {
            form.colour_type = PNG_COLOR_TYPE_RGBA;
            form.convert = true;
        }
        return form;
    }
    form.colour_type = PNG_COLOR_TYPE_PALETTE;
    form.bit_depth = (int)depth;
    // This gives 2, 16 or 256 entries for depths 1, 4 and 8.
    int entries = 1 << depth;
    if (depth == 8) {
        // The palette ends at the highest index used: most pictures use far fewer than 256 colours.
        const uint32_t width = (uint32_t)info.header.biWidth, height = (uint32_t)info.header.biHeight;
        BYTE highest = 0;
        // Only the width bytes of each row are scanned, never the padding, and the scan stops once
        // 255 is seen. If the highest index is 37, the palette gets 38 entries. Depths 1 and 4
        // keep their full palettes.
        for (uint32_t y = 0; y < height && highest != 255; y++) {
            const BYTE* row = bits + (uint64_t)y * stride;
            highest = std::max(highest, *std::max_element(row, row + width));
        }
        entries = highest + 1;
    }
    if (keyed) {
        const int index = info.transparent[0];
        // A transparent index beyond the palette clears nothing, yet the picture still reads back with alpha:
        // every entry opaque.
        if (index < (1 << depth)) entries = std::max(entries, index + 1);
        // tRNS gets one alpha per palette entry: 0 at the key index and 255 elsewhere. If the
        // highest index is 37 and the key is 100, both tables grow to 101 entries.
        form.alpha_size = entries;
        for (int i = 0; i < entries; i++) form.alpha[i] = i == index ? 0 : 255;
    }
    form.palette_size = entries;
    // RGBQUAD stores blue, green, red, and each entry is copied into PNG's red, green, blue order.
    for (int i = 0; i < entries; i++)
        form.palette[i] = {info.palette[i].rgbRed, info.palette[i].rgbGreen, info.palette[i].rgbBlue};
    return form;
}

// No C++ object with a destructor lives in the frames that libpng's error jump leaves.
bool encode_png_rows(png_sink* sink, const _pixelinfo& info, const BYTE* bits, uint64_t stride, const png_form& form,
                     const png_settings& settings, uint8_t* row, std::string* error) {
    // The error pointer given here is where png_error_handler writes any failure message.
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
    // setjmp returns nonzero after a libpng error. *error is already set by then, so only the
    // libpng state needs freeing.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &pi);
        return false;
    }
    const uint32_t width = (uint32_t)info.header.biWidth, height = (uint32_t)info.header.biHeight;
    png_set_write_fn(png, sink, png_write_data, png_flush_data);
    png_set_IHDR(png, pi, width, height, form.bit_depth, form.colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Palette pictures write only form.palette_size entries. tRNS is added only when a key was
    // found.
    if (form.colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, pi, form.palette, form.palette_size);
        if (form.alpha_size > 0) png_set_tRNS(png, pi, form.alpha, form.alpha_size, nullptr);
    }
    png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.filters);
    png_set_compression_level(png, settings.level);
    png_set_compression_strategy(png, settings.strategy);
    // Fewer, larger IDAT chunks: less framing and fewer calls of the output.
    png_set_compression_buffer_size(png, 1 << 16);
    // The BGR swap lets libpng read the block's blue-green-red bytes as RGB. It is set only for
    // unconverted 24-bit rows, because rows built by convert_row are already in red-green-blue
    // order.
    png_write_info(png, pi);
    if (form.colour_type == PNG_COLOR_TYPE_RGB) png_set_bgr(png);
    for (uint32_t y = 0; y < height; y++) {
        const BYTE* src = bits + (uint64_t)(height - 1 - y) * stride;  // bottom-up block
        // Converted rows go through the caller's scratch buffer of width times 4 bytes. Other rows
        // are handed to libpng straight from the block.
        if (form.convert) {
            convert_row(info, src, width, true, row);
            png_write_row(png, row);
        } else {
            png_write_row(png, src);
        }
    }
    // A failing output during the final chunks also jumps to the setjmp above, so true is reached
    // only when all data went out.
    png_write_end(png, pi);
    png_destroy_write_struct(&png, &pi);
    return true;
}

// The state lives in read_png's frame, so read_png_stream holds no object with a destructor across
// libpng's error jump. rows holds one pointer per output row into img.pixels.
struct png_read_state {
    image img;
    std::vector<png_bytep> rows;
};

// These transforms turn palette, low-depth gray and tRNS into 8-bit samples, drop 16-bit samples
// to 8 bits and widen gray to RGB. Interlaced images are also read in full. A gray-with-alpha PNG
// therefore arrives as 4 channels, and a file that is not PNG fails inside png_read_info through
// the error handler.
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
    // Anything other than 3 or 4 channels of 8 bits is refused through the same error jump.
    if ((channels != 3 && channels != 4) || png_get_rowbytes(png, pi) != (size_t)width * channels)
        png_error(png, "unexpected PNG layout after conversion");
    // libpng's own limits keep width and height at 10^6, so this fits.
    state->img.width = width;
    state->img.height = height;
    state->img.channels = channels;
    state->img.pixels.resize((size_t)width * height * channels);
    state->rows.resize(height);
    for (png_uint_32 y = 0; y < height; y++) state->rows[y] = state->img.pixels.data() + (size_t)y * width * channels;
    // Each row is written straight into its place in img.pixels. The null info at png_read_end
    // skips the chunks after the image.
    png_read_image(png, state->rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &pi, nullptr);
    return true;
}

}  // namespace

// check_picture runs first, so form_of and the row loop read only inside the block. The scratch
// row is empty unless rows are converted, and its data pointer is then never used.
bool encode_png(const _pixelinfo& info, const BYTE* bits, uint64_t bits_size, const png_settings& settings,
                png_output_fn output, void* context, std::string* error) {
    if (!check_picture(info, bits, bits_size, error)) return false;
    const uint64_t stride = block_stride(info.header);
    const png_form form = form_of(info, bits, stride);
    std::vector<uint8_t> row(form.convert ? (size_t)info.header.biWidth * 4 : 0);
    png_sink sink = {output, context};
    return encode_png_rows(&sink, info, bits, stride, form, settings, row.data(), error);
}

namespace {

// error_number keeps the errno of the failing fwrite, before libpng's cleanup and fclose can
// change errno.
struct file_output {
    FILE* file;
    int error_number;
};

// A short write returns false, which png_write_data turns into a libpng error.
bool write_to_file(void* context, const uint8_t* data, size_t size) {
    auto* out = static_cast<file_output*>(context);
    if (fwrite(data, 1, size, out->file) == size) return true;
    out->error_number = errno;
    return false;
}

// Opens path for writing once the picture has proved usable, so that a refused picture leaves no file.
FILE* open_output(const std::string& path, const picture& pic, std::string* error) {
    if (!pic.info()) {
        *error = "the plug-in handed out no picture header";
        return nullptr;
    }
    if (!check_picture(*pic.info(), pic.bits(), handed_out_size(pic.bits()), error)) return nullptr;
    FILE* f = fopen(path.c_str(), "wb");
    // The message names the path and the system's reason for the failed open.
    if (!f) *error = path + ": " + strerror(errno);
    return f;
}

// fclose always runs. Its own failure is reported only when nothing failed before, so an earlier
// message is never overwritten.
bool close_output(FILE* f, const std::string& path, bool ok, std::string* error) {
    if (fclose(f) != 0 && ok) {
        *error = path + ": " + strerror(errno);
        return false;
    }
    return ok;
}

}  // namespace

// If the failure came from a file write, libpng's message is replaced by the path and the system
// reason. Otherwise libpng's own message stands.
bool write_png(const std::string& path, const picture& pic, std::string* error) {
    FILE* f = open_output(path, pic, error);
    if (!f) return false;
    file_output out = {f, 0};
    const png_settings& settings =
        pic.info()->header.biBitCount == 24 ? PNG_COLOUR_SETTINGS : PNG_PALETTE_SETTINGS;
    bool ok = encode_png(*pic.info(), pic.bits(), handed_out_size(pic.bits()), settings, write_to_file, &out, error);
    if (!ok && out.error_number != 0) *error = path + ": " + strerror(out.error_number);
    return close_output(f, path, ok, error);
}

// Writes the header record byte for byte, then exactly stride times height block bytes, row
// padding included. The cast to size_t is within range because check_picture capped the block at
// MAX_IMAGE_BYTES.
bool write_raw(const std::string& path, const picture& pic, std::string* error) {
    FILE* f = open_output(path, pic, error);
    if (!f) return false;
    const _pixelinfo& info = *pic.info();
    const uint64_t block = block_stride(info.header) * (uint64_t)info.header.biHeight;
    bool ok = fwrite(&info, sizeof(info), 1, f) == 1 && fwrite(pic.bits(), 1, (size_t)block, f) == block;
    if (!ok) *error = path + ": " + strerror(errno);
    return close_output(f, path, ok, error);
}

// The file is closed on both paths, and *out is replaced only on success.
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

// "" becomes "./", "out" becomes "out/", and "out/" is returned unchanged.
std::string with_trailing_slash(const std::string& dir) {
    if (dir.empty()) return "./";
    return sys::ends_with_path_separator(dir) ? dir : dir + "/";
}

// The tag is cut to fit the buffer and always ends in a NUL. A null record is skipped.
void set_tag(_callbackinfo* cb, const std::string& tag) {
    if (!cb) return;
    size_t n = std::min(tag.size(), sizeof(cb->shortcut_tag) - 1);
    memcpy(cb->shortcut_tag, tag.data(), n);
    cb->shortcut_tag[n] = '\0';
}

// Runs an extraction export on the archive's handed path. A shortcut text naming a path the tool could not make
// whole would read back from this folder alone, or name another file from any other: the members are asked for as
// data then, whatever cb asks.
template <class Extraction>
ERRCODE extract_from(const std::string& archive, _callbackinfo* cb, Extraction extract) {
    // whole reports whether absolute_path could make the path complete. When it could, or when
    // there is no record, the export runs with the caller's flags.
    bool whole = false;
    const std::string handed = sys::absolute_path(archive, &whole);
    if (whole || !cb) return extract(handed.c_str());
    const uint8_t flags = cb->flags;
    // Shortcut writing is switched off for this call only. The caller's flags are restored
    // afterwards, whatever the export returns.
    cb->flags &= (uint8_t)~CB_WRITE_SHORTCUTS;
    const ERRCODE r = extract(handed.c_str());
    cb->flags = flags;
    return r;
}

}  // namespace

// Because module_ is set at once, each early return below unloads the module through ~plugin.
// "jpeg.vmx" gives the name "jpeg", while a bare ".vmx" keeps its full name.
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
    // The buffer is zeroed, and an answer outside 0..1023 is refused. strnlen stops at n or at the
    // first NUL: for n = 20 with a NUL at 12, only 12 bytes are parsed.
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
    // IsSupported is needed by every kind, plus each kind's own exports. ExtractShortcut and
    // Configure may be absent, and their absence surfaces as ERR_NOT_SUPPORTED when called.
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

// The plug-in gets both an absolute path and a handle the host opened. The handle is closed after
// the call returns, so the export must not keep it.
ERRCODE plugin::is_supported(const std::string& file, int offset, _callbackinfo* cb) const {
    HANDLE h = sys::open_input(file);
    if (h == INVALID_HANDLE_VALUE) return ERR_OPEN;
    ERRCODE r = exports_.IsSupported(sys::absolute_path(file).c_str(), h, offset, cb);
    sys::close_input(h);
    return r;
}

ERRCODE plugin::get_picture(const std::string& file, int offset, _callbackinfo* cb, picture* out) const {
    if (!exports_.GetPicture) return ERR_NOT_SUPPORTED;
    HANDLE h = sys::open_input(file);
    if (h == INVALID_HANDLE_VALUE) return ERR_OPEN;
    _pixelinfo* info = nullptr;
    BYTE* bits = nullptr;
    ERRCODE r = exports_.GetPicture(sys::absolute_path(file).c_str(), h, offset, &info, &bits, cb);
    sys::close_input(h);
    // The blocks are adopted only on ERR_OK. On any other result, whatever the export left in info
    // and bits is not taken.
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
    ERRCODE r = exports_.GetMultiPicture(sys::absolute_path(file).c_str(), h, offset, &count, &infos, &bits, cb);
    sys::close_input(h);
    if (r != ERR_OK) return r;
    // *out is cleared only after success. A failed call leaves the caller's earlier pictures in
    // place.
    out->clear();
    // A count below zero or missing arrays cannot be walked; whatever the arrays hold is then lost, not read.
    if (count > 0 && infos && bits) {
        out->reserve((size_t)count);
        // Each picture takes ownership of its header and pixel block. Only the two pointer arrays
        // are released here. A null entry yields a picture that picture_to_image later refuses.
        for (int i = 0; i < count; i++) out->emplace_back(infos[i], bits[i]);
    }
    sys::release_block(infos);
    sys::release_block(bits);
    return ERR_OK;
}

ERRCODE plugin::extract_files(const std::string& archive, int offset, const std::string& out_dir,
                              _callbackinfo* cb) const {
    if (!exports_.ExtractFiles) return ERR_NOT_SUPPORTED;
    // The record is tagged with this plug-in's short name, the same key that
    // shortcut_reader_callback resolves through find_by_short_name.
    set_tag(cb, info_.short_name);
    return extract_from(archive, cb, [&](const char* handed) {
        // The temporary from with_trailing_slash lives until the export returns, so its pointer
        // stays valid during the call.
        return exports_.ExtractFiles(handed, offset, with_trailing_slash(out_dir).c_str(), cb);
    });
}

ERRCODE plugin::extract_one_file(const std::string& archive, int offset, const std::string& out_dir,
                                 const std::string& member, _callbackinfo* cb) const {
    if (!exports_.ExtractOneFile) return ERR_NOT_SUPPORTED;
    set_tag(cb, info_.short_name);
    return extract_from(archive, cb, [&](const char* handed) {
        return exports_.ExtractOneFile(handed, offset, with_trailing_slash(out_dir).c_str(), member.c_str(), cb);
    });
}

ERRCODE plugin::extract_shortcut(const std::string& archive, int offset, int size, const std::string& tail,
                                 _callbackinfo* cb, std::vector<uint8_t>* out) const {
    if (!exports_.ExtractShortcut) return ERR_NOT_SUPPORTED;
    BYTE* data = nullptr;
    int data_size = 0;
    // The archive path goes to the export as given, not made absolute as the extraction calls do.
    ERRCODE r = exports_.ExtractShortcut(archive.c_str(), offset, size, tail.data(), (int)tail.size(), cb, &data,
                                         &data_size);
    if (r != ERR_OK) return r;
    // The plug-in's block is copied out and then released. A zero size or null block gives an
    // empty vector.
    if (data_size > 0 && data)
        out->assign(data, data + data_size);
    else
        out->clear();
    sys::release_block(data);
    return ERR_OK;
}

// Only regular files whose names are longer than ".vmx" and end in it, in that case, are kept.
// Paths are prefixed with the directory and sorted, so load order is the same on every run. An
// unreadable directory gives an empty list.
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
    // The map is created on first use and keyed by the address of a host's cb_.
    static std::map<const _callbackinfo*, host*> map;
    return map;
}

host* session_of(const _callbackinfo* cb) {
    auto it = sessions().find(cb);
    return it == sessions().end() ? nullptr : it->second;
}

}  // namespace

// The member cb_ keeps one address for the host's whole life, and that address is the key the
// callbacks look up.
host::host(std::vector<std::string> plugin_dirs) : dirs_(std::move(plugin_dirs)) {
    cb_.progress = &host::progress_callback;
    cb_.find_companion = &host::find_companion_callback;
    cb_.shortcut_reader = &host::shortcut_reader_callback;
    sessions()[&cb_] = this;
}

// Once unregistered, any callback still holding this record gets the answer for an unknown
// session.
host::~host() { sessions().erase(&cb_); }

// Directories keep the given order, and files are sorted within each one. A file reached through
// two directories appears twice.
std::vector<std::string> host::plugin_files() const {
    std::vector<std::string> all;
    for (const std::string& dir : dirs_) {
        std::vector<std::string> files = find_plugin_files(dir);
        all.insert(all.end(), files.begin(), files.end());
    }
    return all;
}

// Plug-ins are cached by the path string as given. Two spellings of one file load twice, and a
// failed load is not cached, so later calls try again.
plugin* host::load(const std::string& path, std::string* error) {
    auto it = loaded_.find(path);
    if (it != loaded_.end()) return it->second.get();
    std::unique_ptr<plugin> p = plugin::load(path, error);
    if (!p) return nullptr;
    plugin* raw = p.get();
    loaded_[path] = std::move(p);
    return raw;
}

// Built once, on the first call. The information string is read from the module's resource when
// possible. Otherwise the module is loaded and asked. Files that answer neither way are kept with
// known false and their error.
const std::vector<plugin_file>& host::catalogue() {
    if (catalogued_) return catalogue_;
    catalogued_ = true;
    for (const std::string& path : plugin_files()) {
        plugin_file f;
        f.path = path;
        f.name = base_name(path);
        f.name.resize(f.name.size() - 4);  // find_plugin_files gives only names ending in ".vmx"
        std::string text;
        if (sys::read_module_string(path, 1024, &text) && parse_plugin_info(text, &f.info)) {
            f.known = true;
        } else if (plugin* p = load(path, &f.error)) {
            f.known = true;
            f.info = p->info();
        }
        catalogue_.push_back(std::move(f));
    }
    return catalogue_;
}

std::vector<plugin*> host::load_all(std::vector<std::string>* errors) {
    std::vector<plugin*> all;
    // Every catalogued file is loaded through the cache. Failures go to errors, prefixed with
    // their path, when errors is given.
    for (const plugin_file& f : catalogue()) {
        std::string error;
        plugin* p = load(f.path, &error);
        if (p)
            all.push_back(p);
        else if (errors)
            errors->push_back(f.path + ": " + error);
    }
    return all;
}

plugin* host::find(const std::string& name) {
    // A file name without ".vmx" is matched first, with exact case. A file that fails to load is
    // passed over, and a short-name search follows.
    for (const plugin_file& f : catalogue()) {
        std::string error;
        plugin* p = f.name == name ? load(f.path, &error) : nullptr;
        if (p) return p;
    }
    return find_by_short_name(name);
}

plugin* host::find_by_short_name(const std::string& short_name) {
    for (const plugin_file& f : catalogue()) {
        std::string error;
        // Only files whose resource names this short name are loaded at all.
        plugin* p = f.known && f.info.short_name == short_name ? load(f.path, &error) : nullptr;
        // The plug-in's own answer decides, should it differ from its resource.
        if (p && p->info().short_name == short_name) return p;
    }
    return nullptr;
}

int host::progress_callback(int done, int total, const _callbackinfo* cb) {
    host* h = session_of(cb);
    // Without a session or an observer the plug-in gets 0. Otherwise the observer's answer is
    // passed back unchanged.
    if (!h || !h->progress_observer) return 0;
    return h->progress_observer(done, total);
}

std::string host::find_companion_path(const std::string& wanted) {
    // Wanted "pics\\Cover.JPG" becomes "pics/Cover.JPG". The exact file is tried first. Otherwise
    // "pics" is listed and, say, "cover.jpg" matches with ASCII case folded. A name with no
    // directory lists ".".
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
    // When several regular files differ only in case, the lowest in byte order is returned.
    std::sort(matches.begin(), matches.end());  // several spellings: the same answer every time
    return matches.front();
}

// found must hold LONGEST_HANDED_PATH + 1 bytes. A longer answer is reported as not found rather
// than cut short. cb plays no part in the search.
int host::find_companion_callback(const char* wanted, char* found, const _callbackinfo* cb) {
    if (!wanted || !found) return 0;
    std::string path = find_companion_path(wanted);
    if (path.empty() || path.size() > LONGEST_HANDED_PATH) return 0;
    memcpy(found, path.c_str(), path.size() + 1);
    return 1;
}

int host::shortcut_reader_callback(const char* archive, int offset, int size, const char* tag, const void* tail,
                                   int tail_length, const _callbackinfo* cb, void** data, int* data_size) {
    host* h = session_of(cb);
    // Every pointer the reader needs and a consistent tail are checked before any work is done.
    // Any refusal returns 0.
    if (!h || !archive || !tag || !data || !data_size || tail_length < 0 || (tail_length > 0 && !tail)) return 0;
    // ExtractShortcut receives cb and may call back into this reader, so the depth count stops
    // nesting at MAX_SHORTCUT_DEPTH.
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
    // A negative size, or a positive size with no block, is refused. Any block returned is
    // released first.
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
    // On success the block passes to the caller, who must release it.
    return 1;
}

}  // namespace vmx

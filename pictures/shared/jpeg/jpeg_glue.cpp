// libjpeg glue: a source manager over bytestream, an error exit that leaves the library by longjmp, and the
// check and decode every JPEG-carrying plug-in runs.
//
// libjpeg reports a fatal error by calling error_exit, which must not return. Unwinding a C++ exception
// through the library's C frames is undefined (and fatal on the 32-bit Windows build), so error_exit
// longjmps back to the one setjmp of each request, the library's own convention. The function holding that
// setjmp keeps its state in a session record owned by its caller and no automatic object with a destructor,
// so the jump skips nothing that needs running.
#include "jpeg_glue.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "checked.h"
#include "pixelinfo.h"
#include "progress.h"

#if defined(_WIN32)
// <windows.h> has defined boolean (unsigned char, through rpcndr.h), the type the library's Windows build
// uses too; keep jmorecfg.h from declaring it again.
#ifndef HAVE_BOOLEAN
#define HAVE_BOOLEAN
#endif
#endif
extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace {

constexpr size_t SOURCE_BUFFER_SIZE = 4096;

// The most working memory the library may take for one picture. Only a picture of several scans needs more
// than a few rows: its coefficients are held whole (2 bytes each, zeroed up front), whatever little data the
// file brings. 256 MiB holds those of about 85 million colour or 134 million grey pixels, far above any
// game's picture; a larger one is refused as out of memory, on both targets alike.
constexpr long LIBRARY_MEMORY_LIMIT = 256L << 20;

struct error_manager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    bool hit_marker;  // the Huffman decoder needed bits past a marker and went on with zero bits
};

struct stream_source {
    jpeg_source_mgr pub;
    bytestream* stream;
    JOCTET* buffer;
    bool start_of_file;
};

// One request's library state; it outlives the function that holds the setjmp.
struct jpeg_session {
    jpeg_decompress_struct cinfo;
    error_manager err;
    bytestream* stream;
    const _callbackinfo* cb;
    progress_reporter* reporter;
    _pixelinfo* info;
    BYTE* bits;
};

void ignore_message(j_common_ptr) {}

// Warnings go unprinted; the one that says the entropy data has run out is noted.
void note_warning(j_common_ptr cinfo, int msg_level) {
    error_manager* err = (error_manager*)cinfo->err;
    if (msg_level < 0 && err->pub.msg_code == JWRN_HIT_MARKER) err->hit_marker = true;
}

void leave_library(j_common_ptr cinfo) {
    error_manager* err = (error_manager*)cinfo->err;
    (*err->pub.output_message)(cinfo);
    longjmp(err->jump, 1);
}

void init_source(j_decompress_ptr cinfo) { ((stream_source*)cinfo->src)->start_of_file = true; }

boolean fill_input_buffer(j_decompress_ptr cinfo) {
    stream_source* src = (stream_source*)cinfo->src;
    size_t n = src->stream->read(src->buffer, SOURCE_BUFFER_SIZE);
    if (n == 0) {
        if (src->start_of_file) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // Data that ends early still makes a picture: the library sees an end-of-image marker.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = (JOCTET)0xFF;
        src->buffer[1] = (JOCTET)JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->start_of_file = false;
    return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long num_bytes) {
    stream_source* src = (stream_source*)cinfo->src;
    if (num_bytes <= 0) return;
    while (num_bytes > (long)src->pub.bytes_in_buffer) {
        num_bytes -= (long)src->pub.bytes_in_buffer;
        fill_input_buffer(cinfo);
    }
    src->pub.next_input_byte += (size_t)num_bytes;
    src->pub.bytes_in_buffer -= (size_t)num_bytes;
}

void term_source(j_decompress_ptr) {}

void use_stream_source(j_decompress_ptr cinfo, bytestream* stream) {
    stream_source* src = (stream_source*)(*cinfo->mem->alloc_small)((j_common_ptr)cinfo, JPOOL_PERMANENT,
                                                                     sizeof(stream_source));
    src->buffer = (JOCTET*)(*cinfo->mem->alloc_small)((j_common_ptr)cinfo, JPOOL_PERMANENT, SOURCE_BUFFER_SIZE);
    src->stream = stream;
    src->start_of_file = true;
    src->pub.init_source = init_source;
    src->pub.fill_input_buffer = fill_input_buffer;
    src->pub.skip_input_data = skip_input_data;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = term_source;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    cinfo->src = &src->pub;
}

// A zeroed session with the error manager installed; jpeg_destroy_decompress is safe on it from here on.
void start_session(jpeg_session& js, bytestream& s, const _callbackinfo* cb, progress_reporter* reporter) {
    memset(&js, 0, sizeof(js));
    js.cinfo.err = jpeg_std_error(&js.err.pub);
    js.err.pub.error_exit = leave_library;
    js.err.pub.output_message = ignore_message;
    js.err.pub.emit_message = note_warning;
    js.stream = &s;
    js.cb = cb;
    js.reporter = reporter;
}

// The library calls of a check; a library error lands at the setjmp.
ERRCODE run_check(jpeg_session* js) {
    if (setjmp(js->err.jump)) return ERR_NOT_SUPPORTED;
    jpeg_create_decompress(&js->cinfo);
    use_stream_source(&js->cinfo, js->stream);
    jpeg_read_header(&js->cinfo, TRUE);
    return ERR_OK;
}

void fill_header(jpeg_session* js, uint32_t bit_count) {
    jpeg_decompress_struct& ci = js->cinfo;
    _pixelinfo* info = js->info;
    info->transparent[3] = 0xFF;
    fill_picture_header(info, (LONG)ci.output_width, (LONG)ci.output_height, (WORD)bit_count, 0);
    // Unequal densities are passed on as they are, so a viewer can correct the aspect.
    if (ci.X_density != ci.Y_density) {
        info->header.biXPelsPerMeter = ci.X_density;
        info->header.biYPelsPerMeter = ci.Y_density;
    }
    if (ci.jpeg_color_space == JCS_GRAYSCALE) {
        for (int i = 0; i < 256; i++) {
            info->palette[i].rgbBlue = info->palette[i].rgbGreen = info->palette[i].rgbRed = (BYTE)i;
            info->palette[i].rgbReserved = 0;
        }
    }
}

// Stores one scanline as a bottom-up block row: three components blue, green, red; four components
// multiplied by the fourth; one component as it is.
void store_scanline(const JSAMPLE* in, BYTE* out, uint32_t width, int components) {
    if (components == 4) {
        for (uint32_t x = 0; x < width; x++, in += 4, out += 3) {
            unsigned k = in[3];
            out[0] = (BYTE)(in[2] * k / 255);
            out[1] = (BYTE)(in[1] * k / 255);
            out[2] = (BYTE)(in[0] * k / 255);
        }
        return;
    }
    memcpy(out, in, (size_t)width * (size_t)components);
#if !defined(JCS_EXTENSIONS)
    // A library without its extended colour spaces delivers red, green, blue.
    if (components == 3)
        for (uint32_t x = 0; x < width; x++, out += 3) {
            BYTE t = out[0];
            out[0] = out[2];
            out[2] = t;
        }
#endif
}

// Rows first_row to the last of the picture as the library makes them from zero coefficients: every component
// at the mid-level sample, which its colour conversion keeps (grey and colour come out mid-grey), except that
// YCCK's conversion to CMYK inverts the three colour components. One pixel goes through the conversion every
// decoded row goes through; the rows, which lie at the start of the bottom-up block, are copies of it.
void fill_rows_past_the_data(const jpeg_decompress_struct* ci, BYTE* bits, uint32_t stride, uint32_t first_row) {
    const int components = ci->output_components;
    const uint32_t width = ci->output_width, height = ci->output_height;
    JSAMPLE sample[4];
    for (int c = 0; c < components; c++) sample[c] = CENTERJSAMPLE;
    if (ci->jpeg_color_space == JCS_YCCK && components == 4)
        for (int c = 0; c < 3; c++) sample[c] = MAXJSAMPLE - CENTERJSAMPLE;
    BYTE pixel[3];
    store_scanline(sample, pixel, 1, components);
    const size_t pixel_bytes = components == 1 ? 1 : 3;
    const size_t row_bytes = (size_t)width * pixel_bytes;
    // Block rows 0 .. height - 1 - first_row are picture rows height - 1 down to first_row. The first is made
    // pixel by pixel (its padding stays zero), the others by doubling what is made, so that a tall picture of
    // narrow rows costs a few large copies rather than one call per row.
    for (size_t x = 0; x < row_bytes; x += pixel_bytes) memcpy(bits + x, pixel, pixel_bytes);
    repeat_unit(bits, stride, height - first_row);
}

// Whether the data of a one-scan picture has ended: the Huffman decoder needed bits past a marker after which
// it reads nothing more of this scan (an end of image, or any marker when there are no restart markers to pick
// up the data at again). A marker merely seen is no end: the decoder reads ahead of the bits it decodes, and the
// last rows of a complete file may still be in hand. Otherwise the note is cleared: the data goes on at the
// next restart marker.
bool scan_data_ended(const jpeg_decompress_struct* ci, error_manager* err) {
    if (!err->hit_marker) return false;
    if (ci->restart_interval == 0 || ci->unread_marker == JPEG_EOI) return true;
    err->hit_marker = false;
    return false;
}

// The library calls of a decode; a library error lands at the setjmp, with the blocks made so far in the
// session for the caller to free.
ERRCODE run_decode(jpeg_session* js) {
    if (setjmp(js->err.jump)) {
        int code = js->err.pub.msg_code;
        return code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE ? ERR_NO_MEMORY : ERR_NOT_SUPPORTED;
    }
    jpeg_decompress_struct* ci = &js->cinfo;
    jpeg_create_decompress(ci);
    // Beyond the limit the library asks for a backing store, which it does not have: JERR_NO_BACKING_STORE.
    ci->mem->max_memory_to_use = LIBRARY_MEMORY_LIMIT;
    use_stream_source(ci, js->stream);
    jpeg_read_header(ci, TRUE);
#if defined(JCS_EXTENSIONS)
    // Colour comes out blue, green, red, the order of a 24-bit pixel block, straight from the library.
    if (ci->out_color_space == JCS_RGB) ci->out_color_space = JCS_EXT_BGR;
#endif
    jpeg_calc_output_dimensions(ci);
    // Grey, colour and four-component output only: any other component count has no pixel format here.
    int components = ci->output_components;
    if (components != 1 && components != 3 && components != 4) return ERR_NOT_SUPPORTED;
    uint32_t bit_count = components == 1 ? 8 : 24;
    // A picture whose pixel block cannot be had is refused before the library sets up its own buffers for it.
    uint32_t stride = 0;
    uint64_t block_size = 0;
    if (!row_bytes(ci->output_width, bit_count, nullptr, &stride) ||
        !size_mul(stride, ci->output_height, &block_size))
        return ERR_NO_MEMORY;

    jpeg_start_decompress(ci);
    uint32_t width = ci->output_width;
    uint32_t height = ci->output_height;
    JSAMPARRAY line =
        (*ci->mem->alloc_sarray)((j_common_ptr)ci, JPOOL_IMAGE, width * (JDIMENSION)components, 1);

    if (alloc_pixel_block(width, height, bit_count, &js->bits, &stride) != ERR_OK) return ERR_NO_MEMORY;
    fill_header(js, bit_count);

    // A picture of one scan is decoded as its rows are asked for. Once its data has ended, the rows still to
    // come hold none of it (the library makes them from zero coefficients), so the decode stops early: after the
    // block row being output, the one the library may have decoded ahead for smoothing (which may still hold
    // data), and one more, whose first rows the smoothing of chroma draws from that one. The rest of the picture
    // gets the one colour the library would have made (fill_rows_past_the_data), and the decoding work follows
    // the data rather than the size the header announces. A picture of several scans has read all of its data
    // by now. Arithmetic coding goes on past its data by design (an encoder leaves out the zero bytes at its
    // end, which can code whole rows), so such a picture is decoded whole.
    const bool one_scan = !jpeg_has_multiple_scans(ci) && !ci->arith_code;
    const uint32_t block_rows = (uint32_t)ci->max_v_samp_factor * DCTSIZE;
    uint32_t last = height;
    js->reporter->reset((int)height, 16, js->cb);
    while (ci->output_scanline < last) {
        uint32_t y = ci->output_scanline;
        if (js->reporter->update((int)y, false)) return ERR_CANCELLED;
        // Our source never suspends, so every call delivers its line; anything else would loop forever.
        if (jpeg_read_scanlines(ci, line, 1) != 1) return ERR_NOT_SUPPORTED;
        store_scanline(line[0], bottom_up_row(js->bits, stride, height, y), width, components);
        if (one_scan && last == height && scan_data_ended(ci, &js->err)) {
            uint64_t end = ((uint64_t)y / block_rows + 3) * block_rows;
            if (end < height) last = (uint32_t)end;
        }
    }
    if (last == height)
        jpeg_finish_decompress(ci);
    else
        fill_rows_past_the_data(ci, js->bits, stride, last);
    return ERR_OK;
}

}  // namespace

ERRCODE jpeg_check_stream(bytestream& s) {
    jpeg_session js;
    start_session(js, s, nullptr, nullptr);
    ERRCODE r = run_check(&js);
    jpeg_destroy_decompress(&js.cinfo);
    return r;
}

ERRCODE jpeg_decode_stream(bytestream& s, const _callbackinfo* cb, _pixelinfo* info, BYTE** bits) {
    progress_reporter reporter;
    jpeg_session js;
    start_session(js, s, cb, &reporter);
    js.info = info;
    ERRCODE r = run_decode(&js);
    jpeg_destroy_decompress(&js.cinfo);
    if (r != ERR_OK) {
        heap_free(js.bits);
        return r;
    }
    *bits = js.bits;
    return ERR_OK;
}

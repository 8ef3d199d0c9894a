// JPEG data read from a bytestream with libjpeg: the header check and the decode into a picture.
#pragma once

#include "bytestream.h"
#include "plugin_api.h"

// Reads the JPEG header from the stream's position: ERR_OK when it describes an image, ERR_NOT_SUPPORTED for
// any library error.
ERRCODE jpeg_check_stream(bytestream& s);

// Decodes the JPEG data from the stream's position into info (zero-filled by the caller) and a new pixel
// block, handed out through bits on ERR_OK: grey as 8 bits with a grey ramp, colour as 24 bits blue, green, red, four
// components (CMYK, YCCK) multiplied down to 24 bits. ERR_NO_MEMORY when a block or the library's memory runs
// out, ERR_CANCELLED when the host stops, ERR_NOT_SUPPORTED for any other library error.
ERRCODE jpeg_decode_stream(bytestream& s, const _callbackinfo* cb, _pixelinfo* info, BYTE** bits);

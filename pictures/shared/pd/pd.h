// PD7 and PD8 pictures: 16 colours in planar units of 8 pixels, one or two parts of up to 200 rows, each coded
// column by column with a code table of its own. The two formats differ in their table (16 or 24 codes) and in a
// few size rules; pd.cpp has the layout.
#pragma once

#include "frames.h"

enum class pd_kind { pd7, pd8 };

// The single hook of both plug-ins: checks the file and, with decode, makes the picture into info and *bits.
// ERR_OK, ERR_NOT_SUPPORTED, ERR_NO_MEMORY or ERR_CANCELLED.
ERRCODE read_pd_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits, bool decode, pd_kind kind);

// The format struct of each plug-in: the single-hook picture frame over read_pd_picture.
template <pd_kind kind>
struct pd_format {
    static constexpr unsigned options = FRAME_SINGLE_HOOK;

    static ERRCODE read_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits, bool decode) {
        return read_pd_picture(s, info, cb, bits, decode, kind);
    }
};

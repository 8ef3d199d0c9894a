// AIS-4: the archive IsSupported frame of AIS-1 over one of the foundation's bit readers, for archives whose
// directory or members are bit-coded (or whose members a shared check reads through a bit reader).
//
// The format struct names its reader, and every export reads the archive through it:
//
//   using stream_type = bitstream;   (or bitstream32, lsb_bitstream, ...)
//   static ERRCODE read_index(stream_type&, entry_type** entries, uint32_t* count);
//
// IsSupported constructs the reader with the host's record, opens the input through the borrowed handle with any
// shortcut resolved (ERR_OPEN when it cannot), answers what read_index answers and frees the entries after
// ERR_OK; ExtractFiles and ExtractOneFile are the archive frames of frames.h over the same reader.
#pragma once

#include <type_traits>

#include "bitstreams.h"
#include "frames.h"

template <class F>
concept ais4_format = requires(typename F::stream_type& s) {
    s.read_bits(1);
    s.seek_aligned(0, SEEK_FROM_START);
} && std::is_base_of_v<bytestream, typename F::stream_type>;

#define VMX_AIS4_ARCHIVE_EXPORTS(F)                                                   \
    static_assert(ais4_format<F>, "AIS-4 reads the archive through a bit reader"); \
    VMX_ARCHIVE_EXPORTS(F)

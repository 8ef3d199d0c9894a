// Builds FPA archives: the header, the "ABP_" block of a bit-packed directory of 8.3 names, the members.
#pragma once

#include "archive_member.h"
#include "bit_writer.h"

// The unpacked directory: for each member its 8.3 fields (the base before the last dot and the extension after
// it, each padded with spaces) and its offset in the data, then the end record with the data's length.
bytes fpa_directory(const archive_members& members);

// The packed directory's bits: 32-bit little-endian words, bit 31 first, and its tokens.
inline bit_writer fpa_bits() { return bit_writer(4, bit_order::msb_first); }
void fpa_put_literal(bit_writer& w, uint8_t byte);
void fpa_put_copy(bit_writer& w, uint32_t ring_position, uint32_t length);  // length 2..17
void fpa_put_end(bit_writer& w);
// Every byte a literal, then the end token.
bytes fpa_pack_literals(const bytes& directory);
// The longest copy from the ring wherever one of 2 bytes or more exists (from positions never written as well
// as from bytes just written), else a literal; then the end token.
bytes fpa_pack(const bytes& directory);

// The archive around packed directory bits that unpack to unpacked_length bytes; the members' data follow.
bytes fpa_archive(const bytes& packed, uint32_t unpacked_length, const archive_members& members);
// The whole archive, its directory packed by fpa_pack.
bytes fpa_archive(const archive_members& members);

// Builds the PAC archives of the game titled in their magic for tests: nameless members, stored or packed with
// LZSS over the prefilled ring.
#pragma once

#include <vector>

#include "test_files.h"

// The ring before decoding, made here independently of the plug-in.
const bytes& gainaxpac_ring();

// A packed member: u32 code size, u32 unpacked size and the code (greedy, references into the prefilled ring
// included).
bytes gainaxpac_pack(const bytes& data);
// The same head over given code.
bytes gainaxpac_packed(const bytes& code, uint32_t unpacked_size);

// The archive of the members as stored; the last two must be of equal size.
bytes gainaxpac_archive(const std::vector<bytes>& members);
// Where member i starts.
uint32_t gainaxpac_member_offset(const std::vector<bytes>& members, size_t i);

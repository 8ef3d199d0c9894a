// Builds whole-archive LZSS archives for tests: a directory of {offset, size} records, then the members.
#pragma once

#include <vector>

#include "test_files.h"

// The members lie in the given order after the directory; the directory lists them in `listed` order (indices
// into members; default the same order). The first record listed must be the first member, whose offset is the
// directory's length.
bytes gensspak_archive(const std::vector<bytes>& members, const std::vector<size_t>& listed = {});
// Where member i starts.
size_t gensspak_member_at(const std::vector<bytes>& members, size_t i);
// The members' LZSS (reference layout 0, ring start LZSS_RING_START, zeros), referring only to ring positions already
// written, as the archive's dry run wants.
bytes gensspak_pack(const bytes& data);

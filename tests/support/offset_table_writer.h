// Test archives whose directory is a table of member offsets: the offset-table archive (u32 count, starts,
// end) and the Mink archive (u16 count, N + 1 offsets).
#pragma once

#include <vector>

#include "test_files.h"

// N, the N starts, the end (the archive size), then the members back to back.
bytes gencskpak_archive(const std::vector<bytes>& members);
// N, the N + 1 offsets (the last one the archive size), then the members back to back.
bytes minkarc_archive(const std::vector<bytes>& members);

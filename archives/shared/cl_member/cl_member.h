// Naming a member of the Petit and Kingdom archives by its content: the picture checks run on the member's own
// bytes, and the extension the Petit picture reader claims follows from what they recognise.
#pragma once

#include <cstdint>

#include "bytestream.h"
#include "cl_records.h"

// What the member at offset (size bytes) of the archive's window holds, by check_cl_picture; CL_NONE also for a
// member window that cannot be opened. The archive stream itself is not moved.
cl_kind sniff_cl_member(bytestream& archive, uint32_t offset, uint32_t size, cl2_pictures cl2);

// ".CLT", ".CLF", ".CLB", ".CL2", or "" for CL_NONE.
const char* cl_member_extension(cl_kind kind);

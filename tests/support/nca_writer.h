// Builds NCA archives for tests: "NCARC01", a count, 18-byte records of size and name, the members.
#pragma once

#include "archive_member.h"

// Names longer than 12 bytes are cut.
bytes nca_archive(const archive_members& members);

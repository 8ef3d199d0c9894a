// Builds TGL PAK archives for tests: "IPAC", a count, 24-byte records of name, offset and size, the members.
#pragma once

#include "archive_member.h"

// Names longer than 15 bytes are cut. `trailing` filler bytes follow the last member.
bytes tglpak_archive(const archive_members& members, uint32_t trailing = 0);

// Builds PBX archives for tests: a 16-byte head, 16-byte records of name and end offset, the members.
#pragma once

#include "archive_member.h"

// Names longer than 12 bytes are cut; a 12-byte name has no terminator.
bytes pbx_archive(const archive_members& members);

// Builds LOW archives for tests: a count, 20-byte records of name and size, the members back to back.
#pragma once

#include "archive_member.h"

// Names longer than 15 bytes are cut; the archive is otherwise written as given, valid or not.
bytes low_archive(const archive_members& members);

// A member of a test archive: its stored name and its bytes.
#pragma once

#include <string>
#include <vector>

#include "test_files.h"

struct archive_member {
    std::string name;
    bytes data;
};

using archive_members = std::vector<archive_member>;

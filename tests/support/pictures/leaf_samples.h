// The Leaf sample files, made by the same makers as the build's sample directory, for tests that run on them.
#pragma once

#include <string>
#include <vector>

#include "samples.h"

// The sample files registered for a plug-in, in registration order.
std::vector<sample_file> leaf_samples(const std::string& plugin);

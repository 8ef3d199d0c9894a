// Sample PD8 pictures: the sunset in 16 colours, in one part and in two (the maker is PD7's with 24 codes).
#include <vector>

#include "samples.h"

std::vector<sample_file> pd_samples(uint32_t entries, const char* extension);

VMX_SAMPLES(pd8_pic, "pd8-pic") { return pd_samples(24, ".PD8"); }

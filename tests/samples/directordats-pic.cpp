// Sample Director bitmap files: the members of the sample movie as the archive writes them.
#include "director_writer.h"
#include "samples.h"

VMX_SAMPLES(directordats_pic, "directordats-pic") {
    std::vector<sample_file> out;
    for (const auto& [name, data] : sample_director_bitmaps()) out.push_back({name, data});
    return out;
}

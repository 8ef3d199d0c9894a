// Sample LEAFPACK archives: a plain one scrambled with the third key and a ":M" one with key 0; each holds
// SUNSET.BMP, LEAVES.BMP and README.TXT.
#include "archive_samples.h"
#include "leafpak_writer.h"
#include "samples.h"

VMX_SAMPLES(leafpak_arc, "leafpak-arc") {
    leafpack_options plain;
    plain.key = 3;
    leafpack_options marked;
    marked.marked = true;
    return {{"plain.PAK", leafpack_archive(sample_members(), plain)},
            {"marked.PAK", leafpack_archive(sample_members(), marked)}};
}

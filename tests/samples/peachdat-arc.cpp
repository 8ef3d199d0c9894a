// Sample Peach archive: an SPD picture, a text member and a second SPD picture.
#include "bitcoded_scenes.h"
#include "samples.h"
#include "spd_writer.h"

VMX_SAMPLES(peachdat_arc, "peachdat-arc") {
    std::vector<uint16_t> ramp, bars;
    for (uint32_t i = 0; i < 32 * 16; i++) ramp.push_back((uint16_t)((i % 32) << 11 | (i / 32) << 1));
    for (uint32_t i = 0; i < 20 * 12; i++) bars.push_back((uint16_t)(i % 20 < 10 ? 0x07E0 : 0x001F));
    const std::string note = "a text member between the pictures";
    return {{"DATA.DAT", make_peach({make_spd_rows(32, 16, ramp), bytes(note.begin(), note.end()),
                                     make_spd_rows(20, 12, bars)})}};
}

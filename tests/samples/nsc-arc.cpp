// Sample NSC archive: an AIG picture and a text member.
#include "aig_writer.h"
#include "samples.h"

bytes sample_aig_sunset(uint16_t w, uint16_t h);

VMX_SAMPLES(nsc_arc, "nsc-arc") {
    const std::string note = "a text member after the picture";
    return {{"SCENE.NSC", make_nsc({sample_aig_sunset(48, 30), bytes(note.begin(), note.end())})}};
}

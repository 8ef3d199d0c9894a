// A sample Petit archive: the four sunset pictures in two groups, an empty member and a text.
#include "petit_writer.h"
#include "samples.h"

VMX_SAMPLES(petitdat_arc, "petitdat-arc") {
    const petit_scene_files s = petit_scenes();
    const std::string text = "scene 1\n";
    return {{"PETIT.DAT", petit_archive({{s.ct, s.cf}, {s.cb, {}, s.cl2, bytes(text.begin(), text.end())}})}};
}

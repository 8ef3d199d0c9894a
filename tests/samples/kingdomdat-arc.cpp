// A sample Kingdom archive: the CT, CF and CB sunsets back to back, with filler before the CB record.
#include "petit_writer.h"
#include "samples.h"

VMX_SAMPLES(kingdomdat_arc, "kingdomdat-arc") {
    const petit_scene_files s = petit_scenes();
    bytes archive = s.ct;
    archive.insert(archive.end(), s.cf.begin(), s.cf.end());
    archive.insert(archive.end(), 24, 0);
    archive.insert(archive.end(), s.cb.begin(), s.cb.end());
    return {{"KINGDOM.DAT", archive}};
}

// Sample archive with its ".LST" directory beside it: two bitmaps and a text.
#include "archive_samples.h"
#include "samples.h"
#include "table_archive_writer.h"

VMX_SAMPLES(blackpkgdat_arc, "blackpkgdat-arc") {
    const companion_archive c = blackpkg_archive(sample_members());
    return {{"DATA.DAT", c.archive}, {"DATA.LST", c.directory}};
}

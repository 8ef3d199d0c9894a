// Sample archive with its ".HED" directory beside it: two bitmaps and a text.
#include "archive_samples.h"
#include "samples.h"
#include "table_archive_writer.h"

VMX_SAMPLES(jastdat_arc, "jastdat-arc") {
    const companion_archive c = jast_archive("DATA.DAT", sample_members());
    return {{"DATA.DAT", c.archive}, {"DATA.HED", c.directory}};
}

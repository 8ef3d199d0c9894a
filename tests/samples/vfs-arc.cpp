// Sample VFS archive: two small bitmaps and a text, for extracting and then decoding the pictures.
#include "archive_samples.h"
#include "plain_table_writer.h"
#include "samples.h"

VMX_SAMPLES(vfs_arc, "vfs-arc") { return {{"pictures.VFS", vfs_archive(sample_members())}}; }

// The C24 plug-in: sprite tables whose rows are transparent gaps and coloured runs. The table and both row
// codings are described in multipictures/shared/c2x/c2x.cpp.
#include "c2x.h"
#include "frames.h"

VMX_MULTI_EXPORTS(c2x_format<c2x_kind::c24>)

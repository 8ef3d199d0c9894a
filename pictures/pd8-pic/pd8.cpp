// PD8 pictures: the 24-code table of the planar column codes, with fills, twin planes and shifts (pd.cpp has
// the layout and the refusals).
#include "pd.h"

VMX_PICTURE_EXPORTS(pd_format<pd_kind::pd8>)

// PD7 pictures: the 16-code table of the planar column codes (pd.cpp has the layout and the refusals).
#include "pd.h"

VMX_PICTURE_EXPORTS(pd_format<pd_kind::pd7>)

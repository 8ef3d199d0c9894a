// Picks the real Windows API on the Windows target and our own subset layer on Linux.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#include <mbstring.h>
#include <stdlib.h>
#else
#include "win32_layer.h"
#endif

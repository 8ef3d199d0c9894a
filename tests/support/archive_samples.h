// Small members for archive tests and sample archives: two little bitmaps, a text and a sound.
#pragma once

#include "archive_member.h"

bytes sample_bitmap_8bit();   // 32 x 24 pixels, 8 bits with a 256-entry palette
bytes sample_bitmap_24bit();  // 24 x 16 pixels, 24 bits
bytes sample_text();          // a few lines of plain text
bytes sample_wave();          // a short 8-bit mono RIFF WAVE sound

// SUNSET.BMP, LEAVES.BMP and README.TXT: names every named-directory archive can hold.
archive_members sample_members();

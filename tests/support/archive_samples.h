// Small members for archive tests and sample archives: two little bitmaps, a text and a sound.
#pragma once

#include "archive_member.h"

bytes sample_bitmap_8bit();   // 16 x 12 pixels, 8 bits with a 256-entry palette of gradients
bytes sample_bitmap_24bit();  // 12 x 9 pixels, 24 bits
bytes sample_text();          // a few lines of plain text
bytes sample_wave();          // a short 8-bit mono RIFF WAVE sound

// SUNSET.BMP, LEAVES.BMP and README.TXT: names every named-directory archive can hold.
archive_members sample_members();

// What the misbehaving test plug-ins are asked to do: the first byte of their input file.
#pragma once

#include <cstdio>

// The first byte of the file at path, or -1 when there is none.
inline int first_byte(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return -1;
    int c = fgetc(f);
    fclose(f);
    return c;
}

// Builds size-table LZSS archives for tests: a slot count, a size per slot, then the members; members are
// stored or wrapped as type A, B or C.
#pragma once

#include "test_files.h"

enum class gencszpak_kind { stored, type_a, type_b, type_c };

// The member's bytes in its wrapper. Types A and B pack with gencszpak_pack. The reader tries type A first,
// so a type B member is read as B only when its size field does not scan as LZSS data: odd sizes below
// 0x10000 never do (the size's first byte reads as a reference to an unwritten ring position).
bytes gencszpak_member(gencszpak_kind kind, const bytes& data);

// Packs data as the reader's LZSS (reference layout 0, ring start LZSS_RING_START, fill 0, flag bits complemented),
// referring only to ring positions already written, so that the reader's plausibility scan accepts it.
bytes gencszpak_pack(const bytes& data);

// The archive: one slot per element, an empty element giving an empty slot.
bytes gencszpak_archive(const std::vector<bytes>& slots);

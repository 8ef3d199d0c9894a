// The CT, CF and CB picture records and the CL2 picture: the checks that the Petit picture reader runs on a
// whole file and the Petit and Kingdom archives run on their members and records.
#pragma once

#include <cstdint>

#include "bytestream.h"
#include "plugin_api.h"

// What a check recognised, in the order the picture reader tries them last to first.
enum cl_kind : int32_t { CL_NONE = 0, CL_CL2 = 1, CL_CB = 2, CL_CF = 3, CL_CT = 4 };

struct cl_header {
    int32_t kind = CL_NONE;
    uint32_t mask_offset = 0;  // CT: the mask data's offset from the record start (C + 20)
};

constexpr uint32_t CL_RECORD_HEAD = 16;

// The rules a record's first 16 bytes decide alone, for a record at r of `size` bytes (signature, geometry, and
// its lengths against what follows): CL_CT, CL_CF, CL_CB, or CL_NONE when a rule breaks. `followed`: more may
// follow the record, as with an end pointer. For CF and CB the record's end goes through *end; for CT it
// follows from the mask length by ct_record_end. The record checks below and the Kingdom walk both judge by
// these, each reading the bytes its own way.
cl_kind judge_record_head(const BYTE head[CL_RECORD_HEAD], uint64_t r, uint64_t size, bool followed, uint64_t* end);
// Where a CT record's mask length lies, from its start.
uint64_t ct_mask_length_offset(const BYTE head[CL_RECORD_HEAD]);
// Whether mask length m fits a CT record whose head passed; its end through *end.
bool ct_record_end(const BYTE head[CL_RECORD_HEAD], uint64_t r, uint64_t size, uint32_t m, bool followed,
                   uint64_t* end);

// The record checks, at record offset r of the stream. Without an end pointer the record must end where the
// stream ends (CB excepted: its length field is not compared then); with one, more data may follow and the
// record's absolute end goes through it. With info (zero-filled) they fill position, size, depth, palette and
// transparent colour. On success the stream stands at the record's data (CB: past its palette).
bool check_ct_record(bytestream& s, cl_header& header, _pixelinfo* info, uint32_t r, uint32_t* end);
bool check_cf_record(bytestream& s, cl_header& header, _pixelinfo* info, uint32_t r, uint32_t* end);
bool check_cb_record(bytestream& s, cl_header& header, _pixelinfo* info, uint32_t r, uint32_t* end);

// The CL2 picture, always from offset 0; on success the stream stands at the plane stream.
bool check_cl2_picture(bytestream& s, cl_header& header, _pixelinfo* info);

enum class cl2_pictures : bool { not_looked_for = false, looked_for = true };
// The whole stream as one picture: a CT, CF or CB record at offset 0 without an end pointer, else (when looked
// for) a CL2 picture. Sets header.kind to what the first check that accepts recognised, CL_NONE when none does.
cl_kind check_cl_picture(bytestream& s, cl_header& header, _pixelinfo* info, cl2_pictures cl2);

enum : int { CL2_STREAM_VALID = 0, CL2_STREAM_INVALID = 2 };
// Walks the plane stream from the current position without writing anything: CL2_STREAM_VALID when its four
// planes produce (width / 8) x height x 4 bytes in all and what follows them is nothing or a known trailer.
int validate_cl2_stream(bytestream& s, uint32_t width, uint32_t height);

// The plane stream's codes: operand bytes that follow code byte c, and the bytes the code produces. A code
// whose low nibble is 0 ends a plane.
constexpr uint32_t CL2_MAX_FILE_SIZE = 128000;
uint32_t cl2_operand_count(uint8_t c);
// Codes 7 to 11, 14 and 15 take their count from the first operand m.
uint32_t cl2_produced(uint8_t c, uint8_t m);

// Test archives with short entries (Elf DAT2, Elf DAT3, Silky DAT2, Silky DAT3, Elf ARC) and the Elf DAT2
// packed member code. Members are laid out one after another from the start of the data area; a test that
// wants other fields edits the plain table before it is scrambled.
#pragma once

#include <cstdint>
#include <functional>

#include "archive_member.h"
#include "bit_writer.h"

// The fixed bytes the Elf ARC and Silky DAT2 tables are scrambled with: the games' byte for Elf ARC, the
// plug-in's stand-in for Silky DAT2's first key.
constexpr uint8_t ELFARC_TABLE_XOR = 0x55;
constexpr uint8_t SILKYSDAT2_FIRST_KEY = 0x71;

// Plain entries. The name is copied into its field (14 or 13 bytes), cut there, zero-padded.
bytes entry20(const std::string& name, uint32_t offset, uint32_t size);
bytes entry19(const std::string& name, uint32_t size, uint32_t offset);

// The stored table from a plain one: each byte XORed with the key and rotated right by `rotate` (so that rotating
// left and XORing undoes it); the key grows by `step` after every byte.
bytes scramble_left(const bytes& plain, unsigned rotate, uint8_t key, uint8_t step);
// The same for tables that are undone by rotating right.
bytes scramble_right(const bytes& plain, unsigned rotate, uint8_t key, uint8_t step);

struct short_archive_options {
    uint8_t rotation = 3;  // the header byte R (its low 3 bits rotate)
    uint8_t key = 0xF0;    // the header byte K: a key that wraps within a few entries
    std::function<void(bytes& plain_table)> edit;  // changes the plain table before it is scrambled
    uint32_t gap = 0;      // Elf ARC: bytes (one undecodable record) between the table and the first member
};

// u16 N, R, K, the table scrambled from K (rotated left on reading) and the data.
bytes elfdat2_archive(const archive_members& m, const short_archive_options& o = {});
// The same header, the table rotated right on reading.
bytes elfdat3_archive(const archive_members& m, const short_archive_options& o = {});
// u16 N, the table XORed from SILKYSDAT2_FIRST_KEY, the data.
bytes silkysdat2_archive(const archive_members& m, const short_archive_options& o = {});
// u16 N, the plain table of 19-byte entries (offsets from the start), the data.
bytes silkysdat3_archive(const archive_members& m, const short_archive_options& o = {});
// "KAKYUSEI.ARC", 4 bytes, the table (each byte XORed with ELFARC_TABLE_XOR and rotated right by one), o.gap
// bytes, the data; offsets from the start.
bytes elfarc_archive(const archive_members& m, const short_archive_options& o = {});

// Where the data area starts, and where member i starts in the file.
uint32_t elfdat2_data_start(size_t n);  // also Elf DAT3
uint32_t silkysdat2_data_start(size_t n);
uint32_t silkysdat3_data_start(size_t n);
uint32_t elfarc_data_start(size_t n, uint32_t gap = 0);
uint32_t member_start(const archive_members& m, uint32_t data_start, size_t i);

// Commands of the Elf DAT2 packed code, most significant bit first.
class elfdat2_code {
public:
    void literal(uint8_t b);
    // A copy of length bytes (2..17) from ring position `from` (0..2047).
    void reference(uint32_t from, uint32_t length);
    // Raw bits, for a command cut short at the end.
    void bits(int n, uint32_t v) { w_.put_bits(n, v); }
    size_t bit_count() const { return w_.size(); }
    // The stored member: the bits, the last byte filled up with zero bits.
    bytes data() const { return w_.finish(); }

private:
    bit_writer w_ = writer_for_bitstream();
};

// The ring position output byte i is stored at.
inline uint32_t elfdat2_ring_position(size_t i) { return (uint32_t)((0x7EF + i) % 2048); }
// A packed member of `content`, which must start with two zero bytes: the marker "P" is the first byte of the
// code, so its first command is a reference, into the ring's zeros. Greedy matches, literals otherwise.
bytes elfdat2_pack(const bytes& content);
// A stored member: a marker other than "P" and the content.
bytes elfdat2_stored(const bytes& content, uint8_t marker = 'S');

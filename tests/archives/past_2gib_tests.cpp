// Archives that reach past 2 GiB, one of them up to the largest size of 32 bits. Each is made sparse in the test's
// folder: the few bytes the format needs on either side of the 2 GiB mark, holes between them, so that a file of
// gigabytes takes next to no room and the plug-in reads only what the format asks for. The member past the mark
// is listed, extracted exactly, and its shortcut text reads back the same bytes.
#include "archive_test_util.h"
#include "director_writer.h"
#include "elfarc_writer.h"
#include "fa2_writer.h"
#include "fl1_writer.h"
#include "fpa_writer.h"
#include "gainaxpac_writer.h"
#include "gencszpak_writer.h"
#include "har_writer.h"
#include "ida_writer.h"
#include "leafpak_writer.h"
#include "libidopac_writer.h"
#include "mrg_writer.h"
#include "name12_writer.h"
#include "ncl_writer.h"
#include "path_archive_writer.h"
#include "plain_table_writer.h"
#include "record24_writer.h"
#include "short_entry_writer.h"
#include "silkysdat_writer.h"
#include "table_archive_writer.h"

namespace {

constexpr uint64_t GIB2 = 0x80000000ull;

struct far_archive {
    const char* plugin;
    std::string file_name;
    uint64_t size;
    std::vector<std::pair<uint64_t, bytes>> pieces;
    std::string member;  // the member that lies past 2 GiB, as the plug-in names it
    bytes content;       // its bytes as extracted
    std::vector<std::pair<std::string, bytes>> beside = {};  // files written beside it: a companion directory
};

const bytes FAR_TEXT = text_bytes("the member past 2 GiB\n");
const uint32_t FAR_SIZE = (uint32_t)FAR_TEXT.size();
// Where a row puts what lies past the mark when the format lets it leave a gap before it (some rows use the mark
// itself).
constexpr uint64_t FAR_AT = GIB2 + 16;

// The first n bytes of b, and the bytes of b from `from` on: a small archive made by a writer, cut where its far
// part is moved past the mark.
bytes first_bytes(const bytes& b, size_t n) { return bytes(b.begin(), b.begin() + n); }
bytes bytes_from(const bytes& b, size_t from) { return bytes(b.begin() + from, b.end()); }

// A directory at the start (head) and FAR_TEXT at `at`, past the mark, ending the archive.
far_archive far_text_at(const char* plugin, const char* file_name, const bytes& head, uint64_t at,
                        const char* member = "FAR.TXT") {
    return {plugin, file_name, at + FAR_SIZE, {{0, head}, {at, FAR_TEXT}}, member, FAR_TEXT};
}

// A writer's archive whose bytes from `from` on (the member FAR.TXT, holding `content` as extracted, and what follows
// it) are moved to FAR_AT, past the mark, behind `head`: its first `from` bytes with their offset pointing there.
far_archive rest_past_the_mark(const char* plugin, const char* file_name, const bytes& made, size_t from,
                               const bytes& head, const bytes& content = FAR_TEXT) {
    return {plugin, file_name, FAR_AT + made.size() - from, {{0, head}, {FAR_AT, bytes_from(made, from)}}, "FAR.TXT",
            content};
}

// name in a field of n bytes, padded with zeros.
bytes name_field(const char* name, size_t n) {
    bytes field(n, 0);
    set_str(field, 0, name);
    return field;
}

// typesdat: a chain of records, each a u32 size, a u32, then its data; a first member of 2 GiB of zeros puts
// the second record past the mark.
far_archive typesdat_row() {
    bytes second = le32((uint32_t)FAR_TEXT.size());
    append(second, le32(0));
    append(second, FAR_TEXT);
    append(second, le32(0));
    return {"typesdat-arc", "FAR.DAT", 8 + GIB2 + second.size(), {{0, le32((uint32_t)GIB2)}, {8 + GIB2, second}},
            "FAR-00002", FAR_TEXT};
}

// kogadopak: a data area of `area` bytes (2 GiB + 16 unless said), the member at its end, and the directory after
// it, which ends the file.
far_archive kogadopak_row(uint32_t area = (uint32_t)GIB2 + 16) {
    bytes head = text_bytes("HyPack");
    head.push_back(0);
    head.push_back(2);
    append(head, le32(area));
    append(head, le32(1));
    const uint32_t at = area - (uint32_t)FAR_TEXT.size();
    bytes record(24, 0);
    set_str(record, 0, "FAR");
    set_str(record, 21, "TXT");
    append(record, le32(at));
    append(record, le32((uint32_t)FAR_TEXT.size()));
    append(record, le32((uint32_t)FAR_TEXT.size()));
    append(record, le32(0));
    return {"kogadopak-arc", "FAR.PAK", 16ull + area + record.size(),
            {{0, head}, {16ull + at, FAR_TEXT}, {16ull + area, record}}, "FAR.TXT", FAR_TEXT};
}

// kogadopak in a file of exactly 4 GiB - 1 bytes, the largest a 32-bit size holds, whose size the system answers
// with the value that also means a failed query.
far_archive kogadopak_4gib_row() {
    far_archive r = kogadopak_row(0xFFFFFFFFu - 16 - 40);
    EXPECT_EQ(r.size, 0xFFFFFFFFull);
    return r;
}

// typesdat2: the chain with named records; a first member of 2 GiB of zeros puts the second record, its name and
// its data past the mark.
far_archive typesdat2_row() {
    bytes first = le32((uint32_t)GIB2);
    append(first, le32(0));
    put_u16le(first, 8);
    put_str(first, "FILL.BIN");
    bytes second = le32((uint32_t)FAR_TEXT.size());
    append(second, le32(0));
    put_u16le(second, 7);
    put_str(second, "FAR.TXT");
    append(second, FAR_TEXT);
    append(second, le32(0));
    const uint64_t at = first.size() + GIB2;
    return {"typesdat2-arc", "FAR.DAT", at + second.size(), {{0, first}, {at, second}}, "FAR.TXT", FAR_TEXT};
}

// bluebelldat: records of a u32 C (marker and data), u32 D, u16 E, E bytes, a u32, u16 0 and the marker; a plain
// first member of 2 GiB puts the second record past the mark. Its member is stored plus 10, so that its shortcut
// carries the tail the plug-in reads back.
far_archive bluebelldat_row() {
    const auto head = [](uint32_t c, uint8_t marker) {
        bytes h = le32(c);
        append(h, le32(c - 1));
        put_u16le(h, 0);
        append(h, le32(0));
        put_u16le(h, 0);
        put_u8(h, marker);
        return h;
    };
    const bytes first = head((uint32_t)GIB2 + 1, 0);
    bytes second = head((uint32_t)FAR_TEXT.size() + 1, 0x0B);
    for (uint8_t b : FAR_TEXT) put_u8(second, (uint8_t)(b + 10));
    append(second, le32(0));
    const uint64_t at = first.size() + GIB2;
    return {"bluebelldat-arc", "FAR.DAT", at + second.size(), {{0, first}, {at, second}}, "FAR-00002", FAR_TEXT};
}

// sognadat: one 32-byte entry whose member lies packed past the mark; its shortcut carries the unpacked size and
// the plug-in unpacks it.
far_archive sognadat_row() {
    const bytes packed = sgs_pack(FAR_TEXT);
    const uint64_t at = GIB2 + 48;
    bytes head = text_bytes("SGS.DAT 1.00");
    append(head, le32(1));
    bytes entry(19, 0);
    set_str(entry, 0, "FAR.TXT");
    put_u8(entry, 1);  // packed
    append(entry, le32((uint32_t)packed.size()));
    append(entry, le32((uint32_t)FAR_TEXT.size()));
    append(entry, le32((uint32_t)at));
    append(head, entry);
    return {"sognadat-arc", "FAR.DAT", at + packed.size(), {{0, head}, {at, packed}}, "FAR.TXT", FAR_TEXT};
}

// egodat: a directory of one entry whose member lies past the mark, the bytes between unused.
far_archive egodat_row() {
    const uint64_t at = GIB2 + 24;
    bytes entry = le32(20);
    append(entry, le32((uint32_t)at));
    append(entry, le32((uint32_t)FAR_TEXT.size()));
    bytes name(8, 0);
    set_str(name, 0, "FAR.TXT");
    append(entry, name);
    bytes head = le32((uint32_t)entry.size());
    append(head, entry);
    return far_text_at("egodat-arc", "FAR.DAT", head, at);
}

// low: records of a 16-byte name and a size, the members back to back after them: a first member of 2 GiB puts
// the second past the mark.
far_archive low_row() {
    bytes head = le32(2);
    append(head, name_field("FILL.BIN", 16));
    append(head, le32((uint32_t)GIB2));
    append(head, name_field("FAR.TXT", 16));
    append(head, le32((uint32_t)FAR_TEXT.size()));
    const uint64_t at = head.size() + GIB2;
    return far_text_at("low-arc", "FAR.LOW", head, at);
}

// nca: records of a size, a byte and a 13-byte name, the members back to back after them: a first member of 2 GiB
// puts the second past the mark.
far_archive nca_row() {
    bytes head = text_bytes("NCARC01");
    head.push_back(0);
    put_u16le(head, 2);
    bytes record = le32((uint32_t)GIB2);
    record.resize(18, 0);
    set_str(record, 5, "FILL.BIN");
    append(head, record);
    record = le32((uint32_t)FAR_TEXT.size());
    record.resize(18, 0);
    set_str(record, 5, "FAR.TXT");
    append(head, record);
    const uint64_t at = head.size() + GIB2;
    return far_text_at("nca-arc", "FAR.NCA", head, at);
}

// jastdat2: one slot whose member lies past the mark and ends the archive, the bytes between unused.
far_archive jastdat2_row() {
    const uint64_t at = GIB2 + 24;
    bytes head = le32(24);
    append(head, name_field("FAR.TXT", 12));
    append(head, le32((uint32_t)at));
    append(head, le32((uint32_t)FAR_TEXT.size()));
    return far_text_at("jastdat2-arc", "FAR.DAT", head, at);
}

// tglpak: one record whose member lies past the mark, the bytes between unused.
far_archive tglpak_row() {
    const uint64_t at = GIB2 + 32;
    bytes head = text_bytes("IPAC");
    put_u16le(head, 1);
    put_u16le(head, 0);
    append(head, name_field("FAR.TXT", 16));
    append(head, le32((uint32_t)at));
    append(head, le32((uint32_t)FAR_TEXT.size()));
    return far_text_at("tglpak-arc", "FAR.PAK", head, at);
}

// pbx: records of a 12-byte name and the member's end, each member running from the one before: a first member
// of 2 GiB puts the second past the mark.
far_archive pbx_row() {
    const uint32_t data_start = 48;
    bytes head(12, 0);
    append(head, le32(data_start));
    append(head, name_field("FILL.BIN", 12));
    append(head, le32(data_start + (uint32_t)GIB2));
    append(head, name_field("FAR.TXT", 12));
    append(head, le32(data_start + (uint32_t)GIB2 + (uint32_t)FAR_TEXT.size()));
    const uint64_t at = data_start + GIB2;
    return far_text_at("pbx-arc", "FAR.PBX", head, at);
}

// gencszpak: a size per slot, the members back to back: a stored first member of 2 GiB (its wrapper test reads
// its first six bytes only) puts the second, packed as type A, past the mark; its shortcut carries the unpacked
// size and the plug-in unpacks it.
far_archive gencszpak_row() {
    const bytes far = gencszpak_member(gencszpak_kind::type_a, FAR_TEXT);
    bytes head = le32(2);
    append(head, le32((uint32_t)GIB2));
    append(head, le32((uint32_t)far.size()));
    const uint64_t at = head.size() + GIB2;
    return {"gencszpak-arc", "FAR.PAK", at + far.size(), {{0, head}, {at, far}}, "FAR-00002", FAR_TEXT};
}

// tacticsdat: one record whose member lies past the mark, the bytes between unused.
far_archive tacticsdat_row() {
    const uint64_t at = GIB2 + 22;
    bytes head = text_bytes("YS ver1.00");
    append(head, le32(1));
    append(head, le32((uint32_t)at));
    append(head, le32((uint32_t)FAR_TEXT.size()));
    return far_text_at("tacticsdat-arc", "FAR.DAT", head, at, "FAR-00001");
}

// gencskpak: the first start may lie anywhere after the table: the only member starts past the mark.
far_archive gencskpak_row() {
    const uint64_t at = GIB2 + 12;
    bytes head = le32(1);
    append(head, le32((uint32_t)at));
    append(head, le32((uint32_t)(at + FAR_TEXT.size())));
    return far_text_at("gencskpak-arc", "FAR.PAK", head, at, "FAR-00001");
}

// minkarc: the first offset may lie anywhere after the table: the only member starts past the mark.
far_archive minkarc_row() {
    const uint64_t at = GIB2 + 10;
    bytes head;
    put_u16le(head, 1);
    append(head, le32((uint32_t)at));
    append(head, le32((uint32_t)(at + FAR_TEXT.size())));
    return far_text_at("minkarc-arc", "FAR.ARC", head, at, "FAR-00001");
}

// petitdat: two groups; the first starts at the table's end with member 0, the second places member 1 past the
// mark.
far_archive petitdat_row() {
    const bytes near = text_bytes("NEAR");
    const uint64_t at = GIB2 + 26;
    bytes head;
    put_u16le(head, 2);
    append(head, le32((uint32_t)near.size()));
    append(head, le32((uint32_t)FAR_TEXT.size()));
    const uint32_t data_start = (uint32_t)head.size() + 2 * 6;
    append(head, le32(data_start));
    put_u16le(head, 0);
    append(head, le32((uint32_t)at));
    put_u16le(head, 1);
    append(head, near);
    return far_text_at("petitdat-arc", "FAR.DAT", head, at, "FAR-00002");
}

// kingdomdat: picture records back to back; a CF record whose data is 2 GiB puts the next record past the mark.
// The walk reads each record's 16-byte head only.
far_archive kingdomdat_row() {
    const auto cf_head = [](uint32_t length) {
        bytes h = text_bytes("CF");
        put_u16le(h, 0);
        put_u16le(h, 0);
        put_u16le(h, 0);
        put_u16le(h, 1);
        put_u16le(h, 1);
        append(h, le32(length));
        return h;
    };
    bytes far = cf_head((uint32_t)FAR_TEXT.size());
    append(far, FAR_TEXT);
    const uint64_t at = 16 + GIB2;
    return {"kingdomdat-arc", "FAR.DAT", at + far.size(), {{0, cf_head((uint32_t)GIB2)}, {at, far}},
            "FAR-00002.CLF", far};
}

// piasdat: picture records back to back; the first holds 2 GiB of codes, but its first code covers its one pixel
// and the codes after it are never read, so the second record lies past the mark. That one's codes are the text,
// one pixel each.
far_archive piasdat_row() {
    bytes first = le32((uint32_t)GIB2);
    put_u16le(first, 1);
    put_u16le(first, 1);
    put_u16le(first, 0x8000);  // a copy of two pixels
    bytes far = le32((uint32_t)FAR_TEXT.size());
    put_u16le(far, (uint32_t)FAR_TEXT.size() / 2);
    put_u16le(far, 1);
    append(far, FAR_TEXT);
    const uint64_t at = 8 + GIB2;
    return {"piasdat-arc", "FAR.DAT", at + far.size(), {{0, first}, {at, far}}, "FAR-00002.PiasDATs", far};
}

// ald: a table of 24-bit sector numbers whose blocks follow one another from the table's end: a first block of
// 2 GiB (read for its 32-byte head only) puts the second, a named member, past the mark.
far_archive ald_row() {
    const uint32_t far_sector = (uint32_t)(GIB2 / 256) + 1;
    bytes table(256, 0);
    const uint32_t sectors[] = {1, far_sector, far_sector + 1};
    for (size_t i = 0; i < 3; i++)
        for (size_t k = 0; k < 3; k++) table[3 * i + k] = (uint8_t)(sectors[i] >> (8 * k));
    bytes block = le32(32);
    append(block, le32((uint32_t)FAR_TEXT.size()));
    block.resize(32, 0);
    set_str(block, 16, "FAR.TXT");
    append(block, FAR_TEXT);
    const uint64_t at = 256ull * far_sector;
    return {"ald-arc", "FAR.ALD", 256ull * (far_sector + 1) + 16, {{0, table}, {at, block}}, "FAR.TXT", FAR_TEXT};
}

// directordat: a movie whose header at 0 points its imap at an mmap past the mark, where every other chunk lies
// too: the KEY*, CAS* and CASt chunks, and the bitmap's BITD and its palette's CLUT. The shortcut's tail holds
// the data's positions, from which the plug-in rebuilds the member.
far_archive directordat_row() {
    director_member palette;
    palette.type = director_member::kind::palette;
    palette.clut = director_clut({0x102030, 0x405060});
    director_member bitmap;
    bitmap.top = 1, bitmap.left = 2, bitmap.bottom = 3, bitmap.right = 5;
    bitmap.depth = 8;
    bitmap.palette = 1;
    bitmap.bitd = FAR_TEXT;
    director_movie movie;
    movie.members = {palette, bitmap};
    const uint32_t at = (uint32_t)GIB2 + 64;
    const bytes far = director_file(movie, at);
    // The file's header and imap, which name the mmap's position.
    const bytes head(far.begin(), far.begin() + 28);
    return {"directordat-arc", "FAR.DIR", at + far.size(), {{0, head}, {at, far}}, "FAR-00001.BITD",
            bitd_chunk_file({2, 1, 5, 3, 8, 1}, FAR_TEXT, palette.clut)};
}

// ncl: a chain of entries; a stored first entry of 2 GiB puts the second, zlib-packed, past the mark.
far_archive ncl_row() {
    bytes first = le32((uint32_t)GIB2);
    append(first, le32((uint32_t)GIB2));
    put_u16le(first, 4);
    put_str(first, "FILL");
    append(first, le32(0));
    put_u16le(first, 0);
    bytes second = ncl_entry({"FAR.TXT", ncl_block(ncl_method::zlib, FAR_TEXT), (uint32_t)FAR_TEXT.size(), {}});
    append(second, le32(0));
    const uint64_t at = first.size() + GIB2;
    return {"ncl-arc", "FAR.NCL", at + second.size(), {{0, first}, {at, second}}, "FAR.TXT", FAR_TEXT};
}

// ida: a directory record whose member, zlib-packed and transformed, lies past the mark.
far_archive ida_row() {
    const uint32_t flags = IDA_PACKED | IDA_ADD | IDA_XOR, seed = 0x3C;
    const std::vector<ida_record> records = {{"FAR.TXT", ida_member(FAR_TEXT, flags, seed), flags, seed}};
    const bytes made = ida_archive(records);
    const uint32_t from = ida_member_offset(records, 0);
    return rest_past_the_mark("ida-arc", "FAR.IDA", made, from, set32(first_bytes(made, from), 12, (uint32_t)FAR_AT));
}

// fa2: members follow one another from 16, so a stored member of 2 GiB puts the next, packed, past the mark, and
// the directory after it.
far_archive fa2_row() {
    const bytes packed = fa2_pack(FAR_TEXT);
    const uint64_t at = 16 + GIB2, directory = at + (packed.size() + 15) / 16 * 16;
    bytes head = text_bytes(std::string("FA2\0", 4));
    append(head, le32(0));
    append(head, le32((uint32_t)directory));
    append(head, le32(2));
    auto record = [](const std::string& name, uint8_t flags, uint32_t unpacked, uint32_t stored) {
        bytes r(24, 0);
        set_str(r, 0, name);
        r[15] = flags;
        append(r, le32(unpacked));
        append(r, le32(stored));
        return r;
    };
    bytes records = record("FILL", 0, (uint32_t)GIB2, (uint32_t)GIB2);
    append(records, record("FAR.TXT", 2, (uint32_t)FAR_TEXT.size(), (uint32_t)packed.size()));
    return {"fa2-arc", "FAR.FA2", directory + records.size(), {{0, head}, {at, packed}, {directory, records}},
            "FAR.TXT", FAR_TEXT};
}

// gainaxpac: members run from one start position to the next, the last region split in halves; a first member
// of 2 GiB puts the last region past the mark, and its first half, packed, is the far member.
far_archive gainaxpac_row() {
    const bytes packed = gainaxpac_pack(FAR_TEXT);
    const std::vector<bytes> members = {bytes(4, 0), packed, packed};
    const bytes made = gainaxpac_archive(members);
    const uint32_t data = gainaxpac_member_offset(members, 0);
    const uint64_t at = data + GIB2, size = at + 2 * packed.size();
    const bytes head = set32(set32(first_bytes(made, data), 24, (uint32_t)(size - data)), 68, (uint32_t)at);
    return {"gainaxpac-arc", "FAR.PAC", size, {{0, head}, {at, bytes_from(made, data + 4)}}, "FAR-00002", FAR_TEXT};
}

// mrg: the scrambled directory's offset of its one member, LZSS-packed, points past the mark.
far_archive mrg_row() {
    const mrg_record far = mrg_packed("FAR.TXT", FAR_TEXT);
    const uint32_t data = 16 + 32 * 2;
    const uint64_t size = FAR_AT + far.stored.size();
    bytes plain = mrg_directory({far}, data);
    set_u32(plain, 28, (uint32_t)FAR_AT);
    set_u32(plain, 32 + 28, (uint32_t)size);
    bytes head = text_bytes(std::string("MRG\0", 4));
    put_u16le(head, 3);
    put_u16le(head, 7);
    append(head, le32(data));
    append(head, le32(1));
    append(head, mrg_scramble(plain, 3, 7, data));
    return {"mrg-arc", "FAR.MRG", size, {{0, head}, {FAR_AT, far.stored}}, "FAR.TXT", FAR_TEXT};
}

// libidopac: the table's offset of its one member, LZSS-packed, points past the mark.
far_archive libidopac_row() {
    const std::vector<libidopac_record> records = {libidopac_member("FAR.TXT", FAR_TEXT)};
    const bytes made = libidopac_archive(records);
    const uint32_t from = libidopac_member_offset(records, 0);
    return rest_past_the_mark("libidopac-arc", "FAR.ARC", made, from,
                              set32(first_bytes(made, from), 4 + 28, (uint32_t)FAR_AT));
}

// aarufl1: members lie back to back from 16, so a stored member of 2 GiB puts the next, packed, past the mark,
// and the directory after it.
far_archive aarufl1_row() {
    const bytes packed = fl1_packed(FAR_TEXT);
    const uint64_t at = 16 + GIB2, directory = at + packed.size();
    bytes head = text_bytes("FL1.0");
    head.resize(8, 0);
    put_u16le(head, 2);
    append(head, le32((uint32_t)directory));
    put_u16le(head, 0);
    bytes records(12, 0);
    set_str(records, 0, "FILL");
    append(records, le32((uint32_t)GIB2));
    bytes far(12, 0);
    set_str(far, 0, "FAR.TXT");
    append(far, le32((uint32_t)packed.size()));
    append(records, far);
    return {"aarufl1-arc", "FAR.FL1", directory + records.size(), {{0, head}, {at, packed}, {directory, records}},
            "FAR.TXT", FAR_TEXT};
}

// har: records follow one another; a first record of 2 GiB of packed bytes (never expanded) puts the second past
// the mark.
far_archive har_row() {
    bytes first = text_bytes("BP1");
    put_u8(first, 8 + 4);
    put_u32be(first, (uint32_t)GIB2);
    put_u32be(first, (uint32_t)GIB2);
    put_str(first, "FILL");
    const bytes second = har_archive({har_member("FAR.TXT", FAR_TEXT)});
    const uint64_t at = first.size() + GIB2;
    return {"har-arc", "FAR.HAR", at + second.size(), {{0, first}, {at, second}}, "FAR.TXT", FAR_TEXT};
}

// leafpak: the member and, after it at the end, the scrambled directory both past the mark.
far_archive leafpak_row() {
    const archive_members members = {{"FAR.TXT", FAR_TEXT}};
    const bytes made = leafpack_archive(members);
    const size_t from = leafpack_member_at(members, {}, 0);
    const bytes member = first_bytes(bytes_from(made, from), FAR_TEXT.size());
    bytes record = bytes_from(made, leafpack_record_at(made, 1, 0));
    leafpack_scramble(record, 1, false);
    set_u32(record, 12, (uint32_t)FAR_AT);
    leafpack_scramble(record, 1, true);
    const uint64_t directory = FAR_AT + member.size();
    return {"leafpak-arc", "FAR.PAK", directory + record.size(),
            {{0, first_bytes(made, from)}, {FAR_AT, member}, {directory, record}}, "FAR.TXT", FAR_TEXT};
}

// leafpak2: the record's offset of its one member, packed, points past the mark.
far_archive leafpak2_row() {
    const std::vector<leafpak2_record> records = {
        {"FAR.TXT", leafpak2_member(leafpak2_code(FAR_TEXT), (uint32_t)FAR_TEXT.size()), 1}};
    const bytes made = leafpak2_archive(records);
    const size_t from = leafpak2_member_at(records, 0);
    return rest_past_the_mark("leafpak2-arc", "FAR.PAK", made, from,
                              set32(first_bytes(made, from), 4 + 24, (uint32_t)FAR_AT));
}

// leafpak3: the record's offset from the data area of its one member, packed, points past the mark.
far_archive leafpak3_row() {
    const std::vector<leafpak3_record> records = {
        {"FAR.TXT", leafpak3_packed(leafpak3_code(FAR_TEXT), (uint32_t)FAR_TEXT.size())}};
    const bytes made = leafpak3_archive(records);
    const size_t from = leafpak3_member_at(records, 0);
    const bytes head = set32(first_bytes(made, from), leafpak3_record_at(0) + 16, (uint32_t)(FAR_AT - from));
    return rest_past_the_mark("leafpak3-arc", "FAR.PAK", made, from, head);
}

// elfarc4dj: a file of two parts, both past the mark: the shortcut's own window and the part its tail names.
far_archive elfarc4dj_row() {
    const archive_members parts = elfarc_split_file("FAR", "TXT", FAR_TEXT, {10});
    const bytes made = elfarc_archive(parts, 20);
    const size_t from = elfarc_data_at(parts, 20, 0);
    bytes head = first_bytes(made, from);
    set_u32(head, elfarc_entry_at(20, 0) + 24, (uint32_t)FAR_AT);
    set_u32(head, elfarc_entry_at(20, 1) + 24, (uint32_t)(FAR_AT + parts[0].data.size()));
    return rest_past_the_mark("elfarc4dj-arc", "FAR.ARC", made, from, head);
}

// elfarc4 and elfarc2: the table's offset of the one stored member points past the mark (28-byte and 20-byte
// entries).
far_archive elfarc_plain_row(const char* plugin, uint32_t name_length) {
    const archive_members members = {{"FAR.TXT", FAR_TEXT}};
    const bytes made = elfarc_archive(members, name_length);
    const size_t from = elfarc_data_at(members, name_length, 0);
    const bytes head = set32(first_bytes(made, from), elfarc_entry_at(name_length, 0) + name_length + 4,
                             (uint32_t)FAR_AT);
    return {plugin, "FAR.ARC", FAR_AT + FAR_TEXT.size(), {{0, head}, {FAR_AT, FAR_TEXT}}, "FAR.TXT", FAR_TEXT};
}
far_archive elfarc4_row() { return elfarc_plain_row("elfarc4-arc", 20); }
far_archive elfarc2_row() { return elfarc_plain_row("elfarc2-arc", 12); }

// silkysdat: the chained directory's offset from the data area points past the mark. The first name starts with
// the byte the chaining leaves out.
far_archive silkysdat_row() {
    const archive_members slots = {{"AFAR.TXT", FAR_TEXT}, {"", {}}};
    const size_t data = silkysdat_data_start(slots);
    bytes plain(2 * 24, 0);
    set_str(plain, 0, "AFAR.TXT");
    set_u32(plain, 16, (uint32_t)(FAR_AT - data));
    set_u32(plain, 20, (uint32_t)FAR_TEXT.size());
    bytes head = first_bytes(silkysdat_archive(slots), 504);
    append(head, silkysdat_chain(plain, 0x5A));
    return {"silkysdat-arc", "FAR.DAT", FAR_AT + FAR_TEXT.size(), {{0, head}, {FAR_AT, FAR_TEXT}}, "AFAR.TXT",
            FAR_TEXT};
}

// gensspak: members tile the data area, so a first member of 2 GiB puts the second past the mark. Its zeros fail
// the LZSS dry run at their first reference: the archive is stored, and no dry run reads the gigabytes.
far_archive gensspak_row() {
    const uint64_t at = 16 + GIB2;
    bytes table = le32(16);
    append(table, le32((uint32_t)GIB2));
    append(table, le32((uint32_t)at));
    append(table, le32((uint32_t)FAR_TEXT.size()));
    return far_text_at("gensspak-arc", "FAR.PAK", table, at, "FAR-00002");
}

// peachdat: members lie back to back, so a first member of 2 GiB puts the second past the mark; the offsets are
// stored less a multiple of the format's key.
far_archive peachdat_row() {
    const uint32_t key = 0x6E19C2A4;
    const uint64_t at = 12 + GIB2, size = at + FAR_TEXT.size();
    bytes table = le32(12 - key);
    append(table, le32((uint32_t)at - 2 * key));
    append(table, le32((uint32_t)size - 3 * key));
    return {"peachdat-arc", "FAR.DAT", size, {{0, table}, {at, FAR_TEXT}}, "FAR-00002", FAR_TEXT};
}

// altairdat: the record's offset inside the data area points past the mark.
far_archive altairdat_row() {
    const uint32_t data = 16 + 12;
    const uint64_t size = FAR_AT + FAR_TEXT.size();
    bytes head;
    put_u16le(head, 0);
    append(head, le32(1));
    put_u16le(head, 0);
    append(head, le32(12));
    append(head, le32((uint32_t)(size - data)));
    append(head, le32((uint32_t)(FAR_AT - data)));
    append(head, le32((uint32_t)FAR_TEXT.size()));
    append(head, le32((uint32_t)FAR_TEXT.size()));
    return {"altairdat-arc", "FAR.DAT", size, {{0, head}, {FAR_AT, FAR_TEXT}}, "FAR-00001", FAR_TEXT};
}

// nsc: members run from one offset to the next, so a first member of 2 GiB puts the second past the mark.
far_archive nsc_row() {
    const uint64_t at = 16 + GIB2, size = at + FAR_TEXT.size();
    bytes table = text_bytes("NSCF");
    append(table, le32(16));
    append(table, le32((uint32_t)at));
    append(table, le32((uint32_t)size));
    return {"nsc-arc", "FAR.NSC", size, {{0, table}, {at, FAR_TEXT}}, "FAR-00002", FAR_TEXT};
}

// pkd: the record's offset inside the data area points past the mark.
far_archive pkd_row() {
    const uint32_t data = 20 + 268;
    bytes head = le32(0x4000D7E9);
    for (uint32_t v : {1, 1, 1}) append(head, le32(v));
    append(head, le32(data));
    append(head, name_field("FAR.TXT", 256));
    append(head, le32((uint32_t)(FAR_AT - data)));
    append(head, le32((uint32_t)FAR_TEXT.size()));
    append(head, le32(0));
    return far_text_at("pkd-arc", "FAR.PKD", head, FAR_AT);
}

// elfdat2: the scrambled table's offset from the data area of its one member, packed, points past the mark.
far_archive elfdat2_row() {
    bytes content = {0, 0};  // a packed member's code starts with a reference into the ring's zeros
    append(content, FAR_TEXT);
    const uint32_t data = elfdat2_data_start(1);
    short_archive_options o;
    o.edit = [&](bytes& table) { set_u32(table, 14, (uint32_t)(FAR_AT - data)); };
    const bytes made = elfdat2_archive({{"FAR.TXT", elfdat2_pack(content)}}, o);
    return rest_past_the_mark("elfdat2-arc", "FAR.DAT", made, data, first_bytes(made, data), content);
}

// The member FAR.TXT at the mark and nothing between it and a writer's directory: the archive the writer made of
// it, cut after its first `head` bytes, with the u32 fields at `offsets` set to the mark and those at `ends` to
// the member's end there.
far_archive at_the_mark(const char* plugin, const char* file_name, const bytes& archive, size_t head,
                        std::initializer_list<size_t> offsets, std::initializer_list<size_t> ends = {}) {
    bytes directory = first_bytes(archive, head);
    for (size_t at : offsets) set_u32(directory, at, (uint32_t)GIB2);
    for (size_t at : ends) set_u32(directory, at, (uint32_t)GIB2 + FAR_SIZE);
    return far_text_at(plugin, file_name, directory, GIB2);
}

// elfarc3: one record at the start, its member at 2 GiB, the gap before it unused.
far_archive elfarc3_row() {
    return at_the_mark("elfarc3-arc", "FAR.ARC", elfarc3_archive({{"FAR.TXT", FAR_TEXT}}), 28, {20});
}

// war: the member at 2 GiB and the scrambled directory after it.
far_archive war_row() {
    const uint32_t directory = (uint32_t)GIB2 + FAR_SIZE;
    bytes head = text_bytes("WARC 1.0");
    append(head, le32(directory));
    bytes record(16, 0);
    set_str(record, 0, "FAR.TXT");
    append(record, le32((uint32_t)GIB2));
    append(record, le32(FAR_SIZE));
    for (size_t i = 0; i < record.size(); i++) record[i] ^= WAR_TEST_KEY[i & 1];
    return {"war-arc", "FAR.WAR", directory + 24ull, {{0, head}, {GIB2, FAR_TEXT}, {directory, record}}, "FAR.TXT",
            FAR_TEXT};
}

// had: two members from 2 GiB on and the directory after them, found from the end; the marked form, so that
// the scan stops at its mark whatever the data's bytes.
far_archive had_row() {
    const bytes next = text_bytes("next\n");
    bytes tail = had_archive({{"FAR.TXT", FAR_TEXT}, {"NEXT.TXT", next}}, true);
    // Each offset follows the data, the mark, its separator and its name.
    const size_t first = FAR_SIZE + next.size() + 2 + 1 + 7, second = first + 4 + 1 + 8;
    set_u32(tail, first, (uint32_t)GIB2);
    set_u32(tail, second, (uint32_t)GIB2 + FAR_SIZE);
    return {"had-arc", "FAR.HAD", GIB2 + tail.size(), {{GIB2, tail}}, "FAR.TXT", FAR_TEXT};
}

// doarc: the first member starts where the directory ends, so a first member of nearly 2 GiB, never read, puts
// the second at the mark; offsets count 16 bytes and the last member runs to the end, so it holds its padding.
far_archive doarc_row() {
    const bytes held = doarc_held({{"FAR.TXT", FAR_TEXT}})[0].data;
    bytes head = first_bytes(doarc_archive({{"FILL.DAT", bytes(16)}, {"FAR.TXT", FAR_TEXT}}), 48);
    set_u32(head, 28, (uint32_t)(GIB2 / 16));
    set_u32(head, 44, (uint32_t)((GIB2 + held.size()) / 16));
    return {"doarc-arc", "FAR.ARC", GIB2 + held.size(), {{0, head}, {GIB2, held}}, "FAR.TXT", held};
}

// doarc3 and doarc2: the records from 2, the one member at 2 GiB, the terminator at its end.
far_archive name12_row(const char* plugin, const bytes& archive) {
    bytes head = first_bytes(archive, 34);
    set_u32(head, 14, (uint32_t)GIB2);
    set_u32(head, 30, (uint32_t)GIB2 + FAR_SIZE);
    return {plugin, "FAR.ARC", GIB2 + FAR_SIZE, {{0, head}, {GIB2, FAR_TEXT}}, "FAR.TXT", FAR_TEXT};
}
far_archive doarc3_row() { return name12_row("doarc3-arc", doarc3_archive({{"FAR.TXT", FAR_TEXT}})); }
far_archive doarc2_row() { return name12_row("doarc2-arc", doarc2_archive({{"FAR.TXT", FAR_TEXT}})); }

// accentdat: the one member at 2 GiB, the end record at the archive's end.
far_archive accentdat_row() {
    return at_the_mark("accentdat-arc", "FAR.DAT", accentdat_archive({{"FAR.TXT", FAR_TEXT}}), 38, {4}, {21});
}

// activepak2: the one member at 2 GiB, the end record at the archive's end.
far_archive activepak2_row() {
    return at_the_mark("activepak2-arc", "FAR.PAK", activepak2_archive({{"FAR.TXT", FAR_TEXT}}), 34, {14}, {30});
}

// vfs: the one record's member at 2 GiB.
far_archive vfs_row() { return at_the_mark("vfs-arc", "FAR.VFS", vfs_archive({{"FAR.TXT", FAR_TEXT}}), 48, {16 + 19}); }

// activepak: the offset table's member at 2 GiB, its end entry at the archive's end.
far_archive activepak_row() {
    return at_the_mark("activepak-arc", "FAR.PAK", activepak_archive({{"FAR.TXT", FAR_TEXT}}), 52, {8}, {16});
}

// minkarc2: the header at 0, the directory from 2 GiB and the data area after it.
far_archive minkarc2_row() {
    const bytes archive = minkarc2_archive({{"FAR.TXT", FAR_TEXT}});
    bytes head = first_bytes(archive, 48);
    const bytes rest(archive.begin() + 48, archive.end());
    set_u32(head, 8, (uint32_t)(GIB2 + rest.size()));
    set_u32(head, 24, (uint32_t)GIB2 - 40);  // X (40) + Y = the directory's start
    set_u32(head, 28, (uint32_t)GIB2);
    set_u32(head, 32, (uint32_t)GIB2 + 28);
    return {"minkarc2-arc", "FAR.ARC", GIB2 + rest.size(), {{0, head}, {GIB2, rest}}, "FAR.TXT", FAR_TEXT};
}

// fpa: the header at 0, the packed directory block from 2 GiB, the data after it.
far_archive fpa_row() {
    const bytes archive = fpa_archive({{"FAR.TXT", FAR_TEXT}});
    bytes head = first_bytes(archive, 16);
    const bytes rest(archive.begin() + 16, archive.end());
    set_u32(head, 4, (uint32_t)GIB2);
    set_u32(head, 8, (uint32_t)GIB2 + (uint32_t)(rest.size() - FAR_SIZE));
    set_u32(head, 12, (uint32_t)(GIB2 + rest.size()));
    return {"fpa-arc", "FAR.FPA", GIB2 + rest.size(), {{0, head}, {GIB2, rest}}, "FAR.TXT", FAR_TEXT};
}

// elfarc: the table ends at its first record of zeros, and the first member's offset, on the 20-byte grid of
// the table, marks where the data starts: at the first such place past 2 GiB.
far_archive elfarc_row() {
    const uint32_t at = 16 + 20 * (uint32_t)((GIB2 - 16 + 19) / 20);
    short_archive_options o;
    o.edit = [&](bytes& plain) { set_u32(plain, 14, at); };
    const bytes head = first_bytes(elfarc_archive({{"FAR.TXT", FAR_TEXT}}, o), 36);
    return {"elfarc-arc", "FAR.ARC", (uint64_t)at + FAR_SIZE, {{0, head}, {at, FAR_TEXT}}, "FAR.TXT",
            FAR_TEXT};
}

// elfdat3, silkysdat2: the scrambled table's offset, counted from the data's start, is 2 GiB.
far_archive counted20_row(const char* plugin, uint32_t data_start,
                          bytes (*archive)(const archive_members&, const short_archive_options&)) {
    short_archive_options o;
    o.edit = [](bytes& plain) { set_u32(plain, 14, (uint32_t)GIB2); };
    const bytes head = first_bytes(archive({{"FAR.TXT", FAR_TEXT}}, o), data_start);
    return {plugin, "FAR.DAT", data_start + GIB2 + FAR_SIZE, {{0, head}, {data_start + GIB2, FAR_TEXT}}, "FAR.TXT",
            FAR_TEXT};
}
far_archive elfdat3_row() { return counted20_row("elfdat3-arc", elfdat2_data_start(1), elfdat3_archive); }
far_archive silkysdat2_row() { return counted20_row("silkysdat2-arc", silkysdat2_data_start(1), silkysdat2_archive); }

// silkysdat3: the plain table's member at 2 GiB.
far_archive silkysdat3_row() {
    short_archive_options o;
    o.edit = [](bytes& plain) { set_u32(plain, 15, (uint32_t)GIB2); };
    const bytes head = first_bytes(silkysdat3_archive({{"FAR.TXT", FAR_TEXT}}, o), silkysdat3_data_start(1));
    return far_text_at("silkysdat3-arc", "FAR.DAT", head, GIB2);
}

// escudedat: the one member starts at 2 GiB, after the table, and ends at the archive's end; numbered.
far_archive escudedat_row() {
    bytes head = first_bytes(escude_archive({FAR_TEXT}), 20);
    set_u32(head, 8, (uint32_t)GIB2);
    return far_text_at("escudedat-arc", "FAR.DAT", head, GIB2, "FAR-00001");
}

// customta: the one entry's member at 2 GiB.
far_archive customta_row() {
    return at_the_mark("customta-arc", "FAR.DAT", fklib_archive({{"FAR.TXT", FAR_TEXT}}), 40, {32});
}

// bid: a swapped member 2 GiB after the directory: its shortcut carries the tail, and ExtractShortcut restores
// the window past the mark.
far_archive bid_row() {
    const bytes swapped = nibble_swapped(FAR_TEXT);
    bytes head = first_bytes(bid_archive({{"FAR.SIN", swapped}}), 32);
    set_u32(head, 24, (uint32_t)GIB2);
    return {"bid-arc", "FAR.BID", 32 + GIB2 + FAR_SIZE, {{0, head}, {32 + GIB2, swapped}}, "FAR.SIN", FAR_TEXT};
}

// fgf: the numbered layout's one slot names a member at 2 GiB.
far_archive fgf_row() {
    bytes head = first_bytes(fgf_numbered_archive({FAR_TEXT}), 6156);
    set_u32(head, 16, (uint32_t)GIB2);
    return far_text_at("fgf-arc", "FAR.FGF", head, GIB2, "FAR-00001");
}

// blackpkgdat: the ".LST" beside the archive names a member at 2 GiB.
far_archive blackpkgdat_row() {
    bytes directory = blackpkg_archive({{"FAR.TXT", FAR_TEXT}}).directory;
    set_u32(directory, 14, (uint32_t)GIB2);
    return {"blackpkgdat-arc", "FAR.DAT", GIB2 + FAR_SIZE, {{GIB2, FAR_TEXT}}, "FAR.TXT", FAR_TEXT,
            {{"FAR.LST", directory}}};
}

// jastdat: the ".HED" beside the archive: the member at 2 GiB, the end record at the archive's end.
far_archive jastdat_row() {
    bytes directory = jast_archive("FAR.DAT", {{"FAR.TXT", FAR_TEXT}}).directory;
    set_u32(directory, 32, (uint32_t)GIB2);
    set_u32(directory, 52, (uint32_t)GIB2 + FAR_SIZE);
    return {"jastdat-arc", "FAR.DAT", GIB2 + FAR_SIZE, {{GIB2, FAR_TEXT}}, "FAR.TXT", FAR_TEXT,
            {{"FAR.HED", directory}}};
}

class past_2gib : public archive_test {
protected:
    // Whether this folder's file system keeps holes: a 3 GiB file of one written byte must take next to no room.
    bool sparse_files_work() {
        const std::string probe = sparse_file(dir, "probe", 3 * (GIB2 / 2), {{3 * (GIB2 / 2) - 1, {1}}});
        const bool sparse = !probe.empty() && mostly_holes(probe);
        if (!probe.empty()) unlink(probe.c_str());
        return sparse;
    }

    void expect_far_member_read(const far_archive& r) {
        SCOPED_TRACE(r.plugin);
        vmx::plugin* p = plugin(r.plugin);
        ASSERT_TRUE(p);
        for (const auto& [name, data] : r.beside) dir.write(name, data);
        const std::string file = sparse_file(dir, r.file_name, r.size, r.pieces);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(p->is_supported(file, 0, host.cb()), ERR_OK);

        host.cb()->flags = CB_WRITE_SHORTCUTS;
        extraction links = extract_all(p, file);
        host.cb()->flags = 0;
        EXPECT_EQ(links.result, ERR_OK);
        ASSERT_TRUE(links.files.count(r.member)) << "not listed: " << r.member;
        EXPECT_EQ(read_through_shortcut(links.out_dir + r.member), r.content);

        extraction one = extract_one(p, file, r.member);
        EXPECT_EQ(one.result, ERR_OK);
        EXPECT_EQ(one.files, (std::map<std::string, bytes>{{r.member, r.content}}));
        unlink(file.c_str());
        for (const auto& beside : r.beside) unlink(dir.file(beside.first).c_str());
    }
};

TEST_F(past_2gib, members_past_the_mark_list_extract_and_read_back_through_their_shortcuts) {
    if (!sparse_files_work()) GTEST_SKIP() << "this file system cannot make sparse files";
    for (const far_archive& r :
         {typesdat_row(), kogadopak_row(), kogadopak_4gib_row(), typesdat2_row(), bluebelldat_row(), sognadat_row(),
          egodat_row(), low_row(), nca_row(), jastdat2_row(), tglpak_row(), pbx_row(), gencszpak_row(),
          tacticsdat_row(), gencskpak_row(), minkarc_row(), petitdat_row(), kingdomdat_row(), piasdat_row(),
          ald_row(), directordat_row(), ncl_row(), ida_row(), fa2_row(), gainaxpac_row(), mrg_row(), libidopac_row(),
          aarufl1_row(), har_row(), leafpak_row(), leafpak2_row(), leafpak3_row(), elfarc4dj_row(), elfarc4_row(),
          elfarc2_row(), silkysdat_row(), gensspak_row(), peachdat_row(), altairdat_row(), nsc_row(), pkd_row(),
          elfdat2_row(), elfarc3_row(), war_row(), had_row(), doarc_row(), doarc3_row(), doarc2_row(),
          accentdat_row(), activepak2_row(), vfs_row(), activepak_row(), minkarc2_row(), fpa_row(), elfarc_row(),
          elfdat3_row(), silkysdat2_row(), silkysdat3_row(), escudedat_row(), customta_row(), bid_row(), fgf_row(),
          blackpkgdat_row(), jastdat_row()})
        expect_far_member_read(r);
}

}  // namespace

// Every plug-in the build made, found by listing the plug-in directory as the Windows check does, against one
// table: the information string its declaration generates, and exactly the exports it has. A plug-in added
// without a row here fails, and so does a row whose plug-in was not built.
#include <dirent.h>
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "vmxhost.h"

namespace {

// Bit flags for a row's extras field; a row may OR several together, as gensspak-arc does with
// OWN_SHORTCUT | BMP_READER, and expected_exports adds each set flag's functions independently of
// the others.
enum : unsigned {
    BMP_READER = 1u << 0,    // exports the BMP reader it links (DIB_FormatCheck, DIB_MakePixel)
    MAG_DECODER = 1u << 1,   // exports the MAG decoder it links (magdata_init, mag_lineexpand)
    OWN_SHORTCUT = 1u << 2,  // an archive with its own shortcut decoder (ExtractShortcut) in place of WriteOneFile
    SETTINGS = 1u << 3,      // a settings dialog (Configure and its procedure, DlgWndProc)
};

// One expected plug-in: the file it is built as, the information string it must report, and the
// optional export groups it carries beyond its kind's set.
struct plugin_row {
    // File stem under VMX_PLUGIN_DIR without the ".vmx" suffix; it is matched against the
    // directory listing and used to build the load path.
    const char* deliverable;
    // Full information string the plug-in must report; its first four characters (ARC5, DEC5 or
    // MDC3) choose the kind's exports, and its first nine are what a ten-byte buffer must receive.
    const char* info;
    // OR of the flags above; 0 means the plug-in exports only what its kind requires.
    unsigned extras;
};

// A deliverable listed twice would not fail the listing test, because that test folds rows into a
// set; both copies would still be loaded and checked by the other two tests.
const plugin_row plugin_rows[] = {
    {"aarufl1-arc", "ARC5/NOUSEMACBIN/3/aarufl1/*.FL1", OWN_SHORTCUT},
    {"accentdat-arc", "ARC5/NOUSEMACBIN/3/accentdat/*.DAT", 0},
    {"activepak-arc", "ARC5/NOUSEMACBIN/3/activepak/*.PAK", 0},
    {"activepak2-arc", "ARC5/NOUSEMACBIN/3/activepak2/*.PAK", 0},
    {"agf-pic", "DEC5/NOUSEMACBIN/1/agf/*.AGF", 0},
    {"agg-pic", "DEC5/NOUSEMACBIN/1/agg/*.AGG", 0},
    {"aig-pic", "DEC5/NOUSEMACBIN/1/aig/*.AIG", 0},
    {"ald-arc", "ARC5/NOUSEMACBIN/3/ald/*.ALD", 0},
    {"alicedat-arc", "ARC5/NOUSEMACBIN/3/alicedat/*.DAT", 0},
    {"alicedats-pic", "DEC5/NOUSEMACBIN/1/alicedats/*.ALICEDATs;*.VSP", 0},
    {"altairdat-arc", "ARC5/NOUSEMACBIN/3/altairdat/*.DAT", 0},
    {"altairdats-pic", "DEC5/NOUSEMACBIN/1/altairdats/*.AltairDATs", 0},
    {"bbm-pic", "DEC5/NOUSEMACBIN/1/bbm/*.BBM;*.ZBM;*.DAT", BMP_READER},
    {"bid-arc", "ARC5/NOUSEMACBIN/3/bid/*.BID", OWN_SHORTCUT},
    {"biz-pic", "DEC5/NOUSEMACBIN/1/biz/*.BIZ", 0},
    {"blackpkgdat-arc", "ARC5/NOUSEMACBIN/3/blackpkgdat/*.DAT", 0},
    {"bluebelldat-arc", "ARC5/NOUSEMACBIN/5/bluebelldat/*.DAT", OWN_SHORTCUT},
    {"bp2-pic", "DEC5/NOUSEMACBIN/1/bp2/*.BP2", 0},
    {"bps-pic", "DEC5/NOUSEMACBIN/1/bps/*.BPS", 0},
    {"c24-multi", "MDC3/NOUSEMACBIN/1/c24/*.C24", 0},
    {"c25-multi", "MDC3/NOUSEMACBIN/1/c25/*.C25", 0},
    {"cgr-pic", "DEC5/NOUSEMACBIN/1/cgr/*.CGR", 0},
    {"chd-multi", "MDC3/NOUSEMACBIN/1/chd/*.CHD", 0},
    {"customta-arc", "ARC5/NOUSEMACBIN/3/customta/*.TA", 0},
    {"cwd-pic", "DEC5/NOUSEMACBIN/1/cwd/*.CWD;*.CWL", 0},
    {"dcl-pic", "DEC5/NOUSEMACBIN/5/dcl/*.DCL", 0},
    {"directordat-arc", "ARC5/NOUSEMACBIN/3/directordat/*.DIR;*.DXR;*.CST;*.CXT;*", OWN_SHORTCUT},
    {"directordats-pic", "DEC5/NOUSEMACBIN/1/directordats/*.DirectorDATs;*.BITD", 0},
    {"doarc-arc", "ARC5/NOUSEMACBIN/3/doarc/*", 0},
    {"doarc2-arc", "ARC5/NOUSEMACBIN/3/doarc2/*;*.DAT", 0},
    {"doarc3-arc", "ARC5/NOUSEMACBIN/3/doarc3/*.DAT", 0},
    {"dosp-multi", "MDC3/NOUSEMACBIN/1/dosp/*.SP", 0},
    {"dospl-multi", "MDC3/NOUSEMACBIN/1/dospl/*.SPL", 0},
    {"ed8-pic", "DEC5/NOUSEMACBIN/1/ed8/*.ED8", 0},
    {"edo-pic", "DEC5/NOUSEMACBIN/1/edo/*.EDO", 0},
    {"edp-pic", "DEC5/NOUSEMACBIN/1/edp/*.EDP", 0},
    {"edt-pic", "DEC5/NOUSEMACBIN/1/edt/*.EDT", 0},
    {"egf-pic", "DEC5/NOUSEMACBIN/1/egf/*.EGF", 0},
    {"egodat-arc", "ARC5/NOUSEMACBIN/3/egodat/*.DAT", 0},
    {"elfarc-arc", "ARC5/NOUSEMACBIN/3/elfarc/*.ARC", 0},
    {"elfarc2-arc", "ARC5/NOUSEMACBIN/3/elfarc2/*.ARC", 0},
    {"elfarc3-arc", "ARC5/NOUSEMACBIN/3/elfarc3/*.ARC", 0},
    {"elfarc4-arc", "ARC5/NOUSEMACBIN/5/elfarc4/*.ARC;*.EAC", 0},
    {"elfarc4dj-arc", "ARC5/NOUSEMACBIN/3/elfarc4dj/*.ARC", OWN_SHORTCUT},
    {"elfdat-arc", "ARC5/NOUSEMACBIN/3/elfdat/*.DAT", OWN_SHORTCUT},
    {"elfdat2-arc", "ARC5/NOUSEMACBIN/3/elfdat2/*", OWN_SHORTCUT},
    {"elfdat3-arc", "ARC5/NOUSEMACBIN/3/elfdat3/*", 0},
    {"emv-arc", "ARC5/NOUSEMACBIN/3/emv/*.EMV", OWN_SHORTCUT},
    {"escudedat-arc", "ARC5/NOUSEMACBIN/3/escudedat/*.DAT", BMP_READER},
    {"fa2-arc", "ARC5/NOUSEMACBIN/3/fa2/*.FA2", OWN_SHORTCUT},
    {"fcg-pic", "DEC5/NOUSEMACBIN/1/fcg/*.FCG", 0},
    {"fgf-arc", "ARC5/NOUSEMACBIN/3/fgf/*.FGF", 0},
    {"fpa-arc", "ARC5/NOUSEMACBIN/3/fpa/*.FPA", 0},
    {"g16-pic", "DEC5/NOUSEMACBIN/1/g16/*.G16", 0},
    {"g24-pic", "DEC5/NOUSEMACBIN/1/g24/*.G24", 0},
    {"gainaxdat-pic", "DEC5/NOUSEMACBIN/1/gainaxdat/*.DAT", BMP_READER},
    {"gainaxpac-arc", "ARC5/NOUSEMACBIN/3/gainaxpac/*.PAC", OWN_SHORTCUT | BMP_READER},
    {"gencskpak-arc", "ARC5/NOUSEMACBIN/3/gencskpak/*.GRC;*.ARY;*.BMX", BMP_READER},
    {"gencszpak-arc", "ARC5/NOUSEMACBIN/3/gencszpak/*.DAT", OWN_SHORTCUT},
    {"gensspak-arc", "ARC5/NOUSEMACBIN/3/gensspak/*.LPK;*.VAF;*.DAT", OWN_SHORTCUT | BMP_READER},
    {"gf-pic", "DEC5/NOUSEMACBIN/1/gf/*.GF;*.MOG;*.MGF", 0},
    {"gga-pic", "DEC5/NOUSEMACBIN/1/gga/*.GGA", 0},
    {"ggd-pic", "DEC5/NOUSEMACBIN/1/ggd/*.GGD", 0},
    {"gigagrp-pic", "DEC5/NOUSEMACBIN/1/gigagrp/*.GRP", 0},
    {"gp0-pic", "DEC5/NOUSEMACBIN/5/gp0/*.GP0", 0},
    {"gp4-pic", "DEC5/NOUSEMACBIN/1/gp4/*.GP4;*.MIG;*.E;*.SKS;*.ANI", 0},
    {"gp8-pic", "DEC5/NOUSEMACBIN/1/gp8/*.GP8", 0},
    {"gpp-pic", "DEC5/NOUSEMACBIN/1/gpp/*.GPP", 0},
    {"gpx-pic", "DEC5/NOUSEMACBIN/1/gpx/*.GPX", 0},
    {"gwd-pic", "DEC5/NOUSEMACBIN/1/gwd/*.GWD", 0},
    {"had-arc", "ARC5/NOUSEMACBIN/3/had/*.HAD", 0},
    {"har-arc", "ARC5/NOUSEMACBIN/3/har/*.HAR", OWN_SHORTCUT},
    {"hbi-pic", "DEC5/NOUSEMACBIN/1/hbi/*.HBI", 0},
    {"hgs-pic", "DEC5/NOUSEMACBIN/1/hgs/*.HGS", 0},
    {"hhp-pic", "DEC5/NOUSEMACBIN/1/hhp/*.HHP", 0},
    {"iaf-pic", "DEC5/NOUSEMACBIN/1/iaf/*.IAF", BMP_READER},
    {"ida-arc", "ARC5/NOUSEMACBIN/3/ida/*.IDA", OWN_SHORTCUT},
    {"interheartcg-pic", "DEC5/NOUSEMACBIN/1/interheartcg/*", 0},
    {"ipf-pic", "DEC5/NOUSEMACBIN/1/ipf/*.IPF", 0},
    {"ipq-multi", "MDC3/NOUSEMACBIN/1/ipq/*.IPQ", 0},
    {"jastdat-arc", "ARC5/NOUSEMACBIN/3/jastdat/*.DAT", 0},
    {"jastdat2-arc", "ARC5/NOUSEMACBIN/3/jastdat2/*.DAT", 0},
    {"kgb-pic", "DEC5/NOUSEMACBIN/1/kgb/*.KGB", 0},
    {"kingdomdat-arc", "ARC5/NOUSEMACBIN/5/kingdomdat/*.DAT", 0},
    {"kogadopak-arc", "ARC5/NOUSEMACBIN/3/kogadopak/*.PAK", OWN_SHORTCUT},
    {"lc3-multi", "MDC3/NOUSEMACBIN/1/lc3/*.LC3", 0},
    {"leafgrp-multi", "MDC3/NOUSEMACBIN/1/leafgrp/*.GRP", 0},
    {"leafgrp2-multi", "MDC3/NOUSEMACBIN/1/leafgrp2/*.LeafGRP2", 0},
    {"leafmpi-pic", "DEC5/NOUSEMACBIN/1/leafmpi/*.MPI", 0},
    {"leafpak-arc", "ARC5/NOUSEMACBIN/3/leafpak/*.PAK", OWN_SHORTCUT},
    {"leafpak2-arc", "ARC5/NOUSEMACBIN/3/leafpak2/*.PAK", OWN_SHORTCUT | SETTINGS},
    {"leafpak3-arc", "ARC5/NOUSEMACBIN/3/leafpak3/*.PAK", OWN_SHORTCUT},
    {"leafspr-multi", "MDC3/NOUSEMACBIN/1/leafspr/*.SPR", 0},
    {"leafspr2-multi", "MDC3/NOUSEMACBIN/1/leafspr2/*.LeafSPR2", 0},
    {"lf2-pic", "DEC5/NOUSEMACBIN/1/lf2/*.LF2", 0},
    {"lf3-pic", "DEC5/NOUSEMACBIN/1/lf3/*.LF3;*.GRP", 0},
    {"lfb-pic", "DEC5/NOUSEMACBIN/5/lfb/*.LFB", 0},
    {"lfg-pic", "DEC5/NOUSEMACBIN/1/lfg/*.LFG", 0},
    {"libidopac-arc", "ARC5/NOUSEMACBIN/3/libidopac/*.ARC", OWN_SHORTCUT},
    {"lm1-pic", "DEC5/NOUSEMACBIN/1/lm1/*.LM1", 0},
    {"lovegung-pic", "DEC5/NOUSEMACBIN/1/lovegung/*.G", 0},
    {"low-arc", "ARC5/NOUSEMACBIN/3/low/*.LOW", 0},
    {"mdd-multi", "MDC3/NOUSEMACBIN/1/mdd/*.MDD", 0},
    {"mcg-pic", "DEC5/NOUSEMACBIN/1/mcg/*.MCG", 0},
    {"minkarc-arc", "ARC5/NOUSEMACBIN/3/minkarc/*.ARC", 0},
    {"minkarc2-arc", "ARC5/NOUSEMACBIN/3/minkarc2/*.ARC", 0},
    {"moe-pic", "DEC5/NOUSEMACBIN/1/moe/*.MOE", MAG_DECODER},
    {"mrg-arc", "ARC5/NOUSEMACBIN/3/mrg/*.MRG", OWN_SHORTCUT},
    {"mw1-pic", "DEC5/NOUSEMACBIN/1/mw1/*.MW1;*.MW2", 0},
    {"mx2-pic", "DEC5/NOUSEMACBIN/1/mx2/*.MX2", 0},
    {"nca-arc", "ARC5/NOUSEMACBIN/3/nca/*.NCA", 0},
    {"ncl-arc", "ARC5/NOUSEMACBIN/3/ncl/*.NCL", OWN_SHORTCUT},
    {"nhb-pic", "DEC5/NOUSEMACBIN/1/nhb/*.NHB", BMP_READER},
    {"nsc-arc", "ARC5/NOUSEMACBIN/3/nsc/*.NSC", 0},
    {"nzt-pic", "DEC5/NOUSEMACBIN/1/nzt/*.NZT", MAG_DECODER},
    {"pbx-arc", "ARC5/NOUSEMACBIN/3/pbx/*.PBX", 0},
    {"peachdat-arc", "ARC5/NOUSEMACBIN/3/peachdat/*.DAT", 0},
    {"pd7-pic", "DEC5/NOUSEMACBIN/1/pd7/*.PD7", 0},
    {"pd8-pic", "DEC5/NOUSEMACBIN/1/pd8/*.PD8;*.E", 0},
    {"pdt-pic", "DEC5/NOUSEMACBIN/1/pdt/*.PDT", 0},
    {"petitdat-arc", "ARC5/NOUSEMACBIN/3/petitdat/*.DAT", 0},
    {"petitdats-pic", "DEC5/NOUSEMACBIN/1/petitdats/*.PetitDATs;*.CL2;*.CLB;*.CLF;*.CLT", 0},
    {"piasdat-arc", "ARC5/NOUSEMACBIN/3/piasdat/*.DAT", 0},
    {"piasdats-pic", "DEC5/NOUSEMACBIN/1/piasdats/*.PiasDATs", 0},
    {"pinpaigdt-pic", "DEC5/NOUSEMACBIN/1/pinpaigdt/*.GDT", 0},
    {"pkd-arc", "ARC5/NOUSEMACBIN/3/pkd/*.PKD", 0},
    {"pl4-pic", "DEC5/NOUSEMACBIN/1/pl4/*.PL4", 0},
    {"pms-pic", "DEC5/NOUSEMACBIN/1/pms/*.PMS", 0},
    {"pr4-pic", "DEC5/NOUSEMACBIN/1/pr4/*.PR3;*.PR4", 0},
    {"ps1-pic", "DEC5/NOUSEMACBIN/1/ps1/*.PS1", 0},
    {"pt1-pic", "DEC5/NOUSEMACBIN/1/pt1/*.PT1", 0},
    {"ptm-multi", "MDC3/NOUSEMACBIN/1/ptm/*.PTM", 0},
    {"scg-pic", "DEC5/NOUSEMACBIN/1/scg/*.SCG", MAG_DECODER},
    {"silkysdat-arc", "ARC5/NOUSEMACBIN/3/silkysdat/*.DAT", 0},
    {"silkysdat2-arc", "ARC5/NOUSEMACBIN/3/silkysdat2/*", 0},
    {"silkysdat3-arc", "ARC5/NOUSEMACBIN/3/silkysdat3/*", 0},
    {"sognaanm-multi", "MDC3/NOUSEMACBIN/1/sognaanm/*.ANM", 0},
    {"sognadat-arc", "ARC5/NOUSEMACBIN/3/sognadat/*.DAT", OWN_SHORTCUT},
    {"spd-pic", "DEC5/NOUSEMACBIN/1/spd/*.SPD", 0},
    {"speedgra-pic", "DEC5/NOUSEMACBIN/1/speedgra/*.GRA", MAG_DECODER},
    {"tacticsdat-arc", "ARC5/NOUSEMACBIN/3/tacticsdat/*", BMP_READER},
    {"tacticsdats-pic", "DEC5/NOUSEMACBIN/1/tacticsdats/*.TacticsDATs;*.C18", BMP_READER},
    {"tcg-pic", "DEC5/NOUSEMACBIN/1/tcg/*.TCG", MAG_DECODER},
    {"tglpak-arc", "ARC5/NOUSEMACBIN/3/tglpak/*.PAK", 0},
    {"tim-pic", "DEC5/NOUSEMACBIN/1/tim/*.TIM", 0},
    {"typesdat-arc", "ARC5/NOUSEMACBIN/5/typesdat/*.DAT", 0},
    {"typesdat2-arc", "ARC5/NOUSEMACBIN/5/typesdat2/*.DAT", BMP_READER},
    {"vfs-arc", "ARC5/NOUSEMACBIN/3/vfs/*.VFS", 0},
    {"vgd-pic", "DEC5/NOUSEMACBIN/1/vgd/*.VGD;*.DGD;*.GGD", 0},
    {"vrs-pic", "DEC5/NOUSEMACBIN/1/vrs/*.VRS;*.MRS", 0},
    {"war-arc", "ARC5/NOUSEMACBIN/3/war/*.WAR", 0},
    {"wfc-pic", "DEC5/NOUSEMACBIN/1/wfc/*.WFC", 0},
    {"xmg-pic", "DEC5/NOUSEMACBIN/1/xmg/*.XMG", 0},
    {"ycg-pic", "DEC5/NOUSEMACBIN/1/ycg/*.YCG", 0},
    {"zdf-multi", "MDC3/NOUSEMACBIN/1/zdf/*.ZDF", 0},
    {"zonebmp-pic", "DEC5/NOUSEMACBIN/1/zonebmp/*.ZoneBMP", 0},
};

// Every name a plug-in of this library may export.
const char* const interface_names[] = {
    "GetVexilmoraPluginInfo", "IsSupported",     "GetPicture",    "GetMultiPicture", "ExtractFiles",
    "ExtractOneFile",         "WriteOneFile",    "ExtractShortcut", "Configure",     "DlgWndProc",
    "DIB_FormatCheck",        "DIB_MakePixel",   "magdata_init",  "mag_lineexpand",
};

// Builds the exact export set for a row from its kind and flags. For example, gensspak-arc (ARC5,
// OWN_SHORTCUT | BMP_READER) yields GetVexilmoraPluginInfo, IsSupported, ExtractFiles,
// ExtractOneFile, ExtractShortcut, DIB_FormatCheck and DIB_MakePixel, seven names in all.
std::set<std::string> expected_exports(const plugin_row& row) {
    std::set<std::string> e = {"GetVexilmoraPluginInfo", "IsSupported"};
    // Takes exactly four characters, so info must be at least that long; every row's string begins
    // with a four-letter kind followed by a slash.
    const std::string kind(row.info, 4);
    if (kind == "DEC5") e.insert("GetPicture");
    if (kind == "MDC3") e.insert("GetMultiPicture");
    if (kind == "ARC5") {
        e.insert({"ExtractFiles", "ExtractOneFile"});
        // An archive exports exactly one of ExtractShortcut and WriteOneFile. OWN_SHORTCUT on a
        // picture or multi-picture row adds nothing, since this branch runs only for ARC5.
        e.insert((row.extras & OWN_SHORTCUT) ? "ExtractShortcut" : "WriteOneFile");
    }
    // These three groups apply to any kind, so a DEC5 row such as bbm-pic gains the BMP reader
    // exports as well as GetPicture.
    if (row.extras & BMP_READER) e.insert({"DIB_FormatCheck", "DIB_MakePixel"});
    if (row.extras & MAG_DECODER) e.insert({"magdata_init", "mag_lineexpand"});
    if (row.extras & SETTINGS) e.insert({"Configure", "DlgWndProc"});
    return e;
}

// For example, "bid-arc" becomes VMX_PLUGIN_DIR + "/bid-arc.vmx"; the same suffix is stripped when
// built_plugins lists the directory.
std::string plugin_path(const std::string& deliverable) {
    return std::string(VMX_PLUGIN_DIR) + "/" + deliverable + ".vmx";
}

// Returns the stems of all ".vmx" files in the plug-in directory. If the directory cannot be
// opened the set is empty, so in a full build every row is then reported as not built.
std::set<std::string> built_plugins() {
    std::set<std::string> found;
    if (DIR* d = opendir(VMX_PLUGIN_DIR)) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            // Requiring more than four characters skips a file named just ".vmx", which would
            // otherwise give an empty stem; "." and ".." fail the suffix test.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".vmx") == 0)
                found.insert(name.substr(0, name.size() - 4));
        }
        closedir(d);
    }
    return found;
}

#ifdef VMX_SOME_PLUGINS
// Set when the build defines VMX_SOME_PLUGINS, meaning only some plug-ins were made, so rows
// without a built file are skipped rather than failed.
const bool some_plugins = true;
#else
const bool some_plugins = false;
#endif

// The rows to check: all of them, or in a build of a few plug-ins those it made.
std::vector<plugin_row> rows_to_check() {
    // The directory is listed once here and then filtered against the table in table order.
    std::set<std::string> built = built_plugins();
    std::vector<plugin_row> rows;
    for (const plugin_row& r : plugin_rows)
        if (!some_plugins || built.count(r.deliverable)) rows.push_back(r);
    return rows;
}

// Checks both directions between the directory and the table: every built file must have a row,
// and in a full build every row must have a built file.
TEST(plugin_table, lists_every_built_plugin_and_only_those) {
    std::set<std::string> rows;
    for (const plugin_row& r : plugin_rows) rows.insert(r.deliverable);
    // Holds in either build, so a new plug-in built without a table row always fails here.
    for (const std::string& built : built_plugins()) EXPECT_TRUE(rows.count(built)) << built << " has no row";
    // Only a full build requires each row to be present; the directory is listed again for each
    // row checked.
    if (!some_plugins)
        for (const std::string& row : rows) EXPECT_TRUE(built_plugins().count(row)) << row << " was not built";
}

TEST(plugin_table, each_plugin_announces_its_information_string_whole_and_cut_to_the_buffer) {
    // One host serves every plug-in this test loads.
    vmx::host h{{}};
    for (const plugin_row& r : rows_to_check()) {
        std::string error;
        // On failure load returns null and fills error; the ASSERT then ends the whole test, so
        // rows after the first plug-in that fails to load go unchecked.
        vmx::plugin* p = h.load(plugin_path(r.deliverable), &error);
        ASSERT_NE(p, nullptr) << r.deliverable << ": " << error;
        // The entire string must match, including the kind, the number field and the extension
        // list.
        EXPECT_EQ(p->info().text, r.info) << r.deliverable;
        // Ten bytes give room for nine characters and a terminator; std::string(buf) below relies
        // on the plug-in writing that terminator inside the buffer.
        char buf[10];
        EXPECT_EQ(p->exports().GetVexilmoraPluginInfo(buf, sizeof(buf)), 9) << r.deliverable;
        EXPECT_EQ(std::string(buf), std::string(r.info, 9)) << r.deliverable;
    }
}

// Checks that a plug-in has every export its row implies and none of the other names in
// interface_names.
TEST(plugin_table, each_plugin_exports_exactly_the_functions_of_its_kind) {
    for (const plugin_row& r : rows_to_check()) {
        // Opened directly rather than through the host, so lookups see the module's own symbol
        // table. RTLD_NOW resolves all symbols at load time, so an unresolved dependency makes
        // dlopen fail here.
        void* m = dlopen(plugin_path(r.deliverable).c_str(), RTLD_LOCAL | RTLD_NOW);
        ASSERT_NE(m, nullptr) << r.deliverable;
        std::set<std::string> exported;
        // Only names in interface_names are probed; an export outside that list is neither
        // required nor reported.
        for (const char* name : interface_names)
            if (dlsym(m, name)) exported.insert(name);
        // The module is closed before the comparison, so a mismatch still releases it before the
        // next row is loaded.
        dlclose(m);
        // Set equality fails on a missing export and on an extra one alike, and the message names
        // the deliverable.
        EXPECT_EQ(exported, expected_exports(r)) << r.deliverable;
    }
}

}  // namespace

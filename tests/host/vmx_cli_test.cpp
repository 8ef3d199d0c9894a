// The vmx tool run as a program on files the tests make: exit codes, messages, PNG output and extraction.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "test_inputs.h"
#include "vmx_tool.h"

namespace {

// Fixture shared by every test below. Each test object gets its own temporary directory, which is
// the working directory of every run unless a test names another, so relative file names in
// arguments and in expected messages resolve inside it.
class vmx_cli : public ::testing::Test {
protected:
    // Runs vmx in the folder cwd (default: the test's temporary directory), with the test plug-ins found through
    // VEXILMORA_PLUGINS unless env says otherwise. prefix: a command that runs the tool, such as setpriv with its
    // options.
    tool_run run(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                 const std::string& cwd = "", const std::string& prefix = "") {
        // An empty cwd or env selects the default. This helper therefore cannot run the tool with
        // an empty environment. Any non-empty env replaces the plug-in variable rather than adding
        // to it, which is why the configure test repeats VEXILMORA_PLUGINS beside its own
        // variable.
        return run_tool(args, cwd.empty() ? tmp.path() : cwd,
                        env.empty() ? std::vector<std::string>{"VEXILMORA_PLUGINS=" + std::string(VMX_TEST_PLUGIN_DIR)}
                                    : env,
                        prefix);
    }

    // Reads back a PNG the tool wrote. A failed read records a non-fatal failure naming the path
    // and the reader's message. The test then goes on to its image comparison instead of stopping
    // here.
    vmx::image png(const std::string& path) {
        vmx::image img;
        std::string error;
        EXPECT_TRUE(vmx::read_png(path, &img, &error)) << path << ": " << error;
        return img;
    }

    // Declared as a member, so each test has its own directory. run() and png() both resolve
    // against it.
    temp_dir tmp;
};

// The two sides of the contract: --help exits 0 with text on stdout, and every malformed command
// line exits 2 with the usage text on stderr.
TEST_F(vmx_cli, help_is_there_for_every_command_and_wrong_usage_exits_2) {
    tool_run r = run({"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("usage: vmx COMMAND"), std::string::npos);
    for (const char* command : {"plugins", "identify", "decode", "extract", "configure", "batch"}) {
        SCOPED_TRACE(command);
        r = run({command, "--help"});
        EXPECT_EQ(r.code, 0);
        // rfind with position 0 can match only at the start. This checks that the help text begins
        // with that very command's usage line, not that the line appears somewhere in it.
        EXPECT_EQ(r.out.rfind(std::string("usage: vmx ") + command, 0), 0u) << r.out;
    }
    // The rows cover no command, an unknown command, missing and extra operands, an unknown
    // option, an option missing its value, and an option the command does not take (-o for
    // identify). They also cover a --click whose value is a word rather than the numbers the
    // configure test uses.
    struct row {
        std::vector<std::string> args;
    } rows[] = {
        {{}},
        {{"frobnicate"}},
        {{"decode"}},
        {{"decode", "a", "b"}},
        {{"decode", "a", "--bogus"}},
        {{"decode", "a", "-o"}},
        {{"identify", "a", "-o", "x.png"}},
        {{"extract", "a", "-d"}},
        {{"extract"}},
        {{"plugins", "extra"}},
        {{"configure"}},
        {{"configure", "tarc", "--click", "ok"}},
        {{"batch"}},
        {{"batch", "a", "b"}},
    };
    for (const row& w : rows) {
        std::string joined;
        // The joined arguments label each failure; the empty row gives an empty label.
        for (const std::string& a : w.args) joined += a + " ";
        SCOPED_TRACE(joined);
        r = run(w.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("usage: vmx"), std::string::npos) << r.err;
    }
}

// With no --plugins option, the listing comes from the folder that run() puts in
// VEXILMORA_PLUGINS.
TEST_F(vmx_cli, plugins_are_listed_from_the_chosen_folder) {
    tool_run r = run({"plugins"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("tpic-test"), std::string::npos);
    EXPECT_NE(r.out.find("DEC5  tpic"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("*.TNUM;*.NUM"), std::string::npos) << r.out;

    // A folder with no plug-ins is exit 1, whether it comes from --plugins or from the variable.
    // The third run shows that --plugins wins over the variable: it lists tscr-test while the
    // variable points at the empty folder.
    temp_dir empty;
    r = run({"plugins", "--plugins", empty.path()});
    EXPECT_EQ(r.code, 1);
    r = run({"plugins"}, {"VEXILMORA_PLUGINS=" + empty.path()});
    EXPECT_EQ(r.code, 1);
    r = run({"plugins", "--plugins", VMX_TEST_PLUGIN_DIR}, {"VEXILMORA_PLUGINS=" + empty.path()});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("tscr-test"), std::string::npos);
}

TEST_F(vmx_cli, identify_lists_the_plugins_that_read_a_file) {
    // The same bytes are written under two names. pic.tpic is recognised by its name ("pattern
    // matches") and pic.dat only by its content ("by content"). junk.tpic has a matching name but
    // bytes no plug-in accepts, so the name alone does not make it readable.
    tmp.write("pic.tpic", make_tpic(sample_tpic(3, 3)));
    tmp.write("pic.dat", make_tpic(sample_tpic(3, 3)));
    tmp.write("junk.tpic", bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});

    tool_run r = run({"identify", "pic.tpic"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("tpic-test"), std::string::npos);
    EXPECT_NE(r.out.find("pattern matches"), std::string::npos);
    // Only the plug-ins that read the file are listed, not every plug-in loaded.
    EXPECT_EQ(r.out.find("tarc-test"), std::string::npos);

    r = run({"identify", "pic.dat"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("by content"), std::string::npos);

    r = run({"identify", "junk.tpic"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("ERR_NOT_SUPPORTED"), std::string::npos) << r.err;

    // A missing file is an open error, kept apart from an unsupported one, though both exit 1.
    r = run({"identify", "absent.tpic"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("ERR_OPEN"), std::string::npos) << r.err;
}

TEST_F(vmx_cli, decode_writes_png_with_the_exact_pixels) {
    // A keyed picture with transparent set to 4. expected_image derives the reference from these
    // same fields, so the PNG must match it pixel for pixel.
    tpic_fields fields = sample_tpic(7, 5, 20);
    fields.keyed = true;
    fields.transparent = 4;
    tmp.write("pic.tpic", make_tpic(fields));

    tool_run r = run({"decode", "pic.tpic", "-o", "out.png"});
    EXPECT_EQ(r.code, 0) << r.err;
    expect_same_image(png(tmp.file("out.png")), expected_image(fields));

    // Default: the input's name plus ".png", in the current directory.
    temp_dir cwd;
    // The input is named by absolute path while the tool runs in another folder. The output lands
    // in the current folder under the input's base name plus ".png", not beside the input, and
    // nothing else is created there.
    r = run({"decode", tmp.file("pic.tpic")}, {}, cwd.path());
    EXPECT_EQ(r.code, 0) << r.err;
    expect_same_image(png(cwd.file("pic.tpic.png")), expected_image(fields));
    EXPECT_EQ(list_files(cwd.path()), std::vector<std::string>{"pic.tpic.png"});

    tpic_fields plain = sample_tpic(4, 2, 3);
    tmp.write("plain.bin", make_tpic(plain));
    // plain.bin matches no plug-in's name pattern, so --plugin picks the reader directly.
    r = run({"decode", "plain.bin", "--plugin", "tpic-test", "-o", "plain.png"});
    EXPECT_EQ(r.code, 0) << r.err;
    expect_same_image(png(tmp.file("plain.png")), expected_image(plain));
}

TEST_F(vmx_cli, multi_picture_becomes_numbered_pngs) {
    // Two pictures of different sizes. With -o frames.png they become frames-1.png and
    // frames-2.png: the number counts from 1 and goes before the extension. The second picture's
    // first two arguments show up on stdout as "at 4,5".
    std::vector<tmulti_picture> pics = {sample_tmulti_picture(0, 0, 3, 2, 1), sample_tmulti_picture(4, 5, 2, 6, 77)};
    tmp.write("sheet.tmul", make_tmulti(pics));
    tool_run r = run({"decode", "sheet.tmul", "-o", "frames.png"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("at 4,5"), std::string::npos) << r.out;
    expect_same_image(png(tmp.file("frames-1.png")), expected_image(pics[0]));
    expect_same_image(png(tmp.file("frames-2.png")), expected_image(pics[1]));

    // Without -o the base name is the input's own, so the second picture lands in
    // sheet.tmul-2.png.
    r = run({"decode", "sheet.tmul"});
    EXPECT_EQ(r.code, 0) << r.err;
    expect_same_image(png(tmp.file("sheet.tmul-2.png")), expected_image(pics[1]));
}

TEST_F(vmx_cli, decode_failures_name_the_code) {
    tpic_fields fields = sample_tpic(4, 4);
    bytes cut = make_tpic(fields);
    // Dropping the last byte makes a truncated file. Setting mode to 1 makes a file that, read
    // with the tpic plug-in, fails with ERR_CORRUPT as well.
    cut.pop_back();
    tmp.write("cut.tpic", cut);
    fields.mode = 1;
    tmp.write("fails.tpic", make_tpic(fields));
    tmp.write("arc.tarc", make_tarc({{"a", to_bytes("a")}}));
    tmp.write("good.tpic", make_tpic(sample_tpic(2, 2)));

    // Choosing a plug-in that cannot read the file gives ERR_NOT_SUPPORTED, just as when no
    // plug-in reads it. The tpic and tarc rows also show that a plug-in can be named without the
    // -test suffix. A write into a missing folder is ERR_WRITE.
    struct row {
        std::vector<std::string> args;
        const char* code;
    } rows[] = {
        {{"decode", "cut.tpic"}, "ERR_CORRUPT"},
        {{"decode", "fails.tpic", "--plugin", "tpic"}, "ERR_CORRUPT"},
        {{"decode", "arc.tarc"}, "ERR_NOT_SUPPORTED"},
        {{"decode", "absent.tpic"}, "ERR_OPEN"},
        {{"decode", "cut.tpic", "--plugin", "tmulti-test"}, "ERR_NOT_SUPPORTED"},
        {{"decode", "arc.tarc", "--plugin", "tarc"}, "ERR_NOT_SUPPORTED"},
        {{"decode", "good.tpic", "-o", "no/such/dir/out.png"}, "ERR_WRITE"},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.args[1] + " " + w.code);
        tool_run r = run(w.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(w.code), std::string::npos) << r.err;
    }
    // After every failure the folder holds only the four inputs, so no failed decode leaves a
    // partial or empty PNG behind.
    EXPECT_EQ(list_files(tmp.path()), (std::vector<std::string>{"arc.tarc", "cut.tpic", "fails.tpic", "good.tpic"}));
}

// Each way a newcomer can get a command wrong, and what the tool answers: exit status and the words that say
// which case it is. The unreadable file is read as root too, with the capabilities that bypass permissions
// dropped for the one command.
TEST_F(vmx_cli, messages_say_what_went_wrong) {
    tmp.write("empty.tpic", {});
    tmp.write("pic.tpic", make_tpic(sample_tpic(2, 2)));
    tmp.write("arc.tarc", make_tarc({{"a", to_bytes("a")}}));
    tmp.write("junk.bin", bytes(20, 0x55));
    tmp.write("locked.tpic", make_tpic(sample_tpic(2, 2)));
    // Mode 0 makes opening this file fail with a permission error for a user without the
    // capabilities that bypass permissions.
    ASSERT_EQ(chmod(tmp.file("locked.tpic").c_str(), 0), 0);
    ASSERT_EQ(mkdir(tmp.file("folder").c_str(), 0755), 0);
    temp_dir no_plugins;
    const std::string missing = tmp.file("no-such-dir");
    // For anyone but root the prefix is empty and the locked rows run the tool directly.
    const std::string without_permissions = geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search " : "";

    struct row {
        std::vector<std::string> args;
        int code;
        std::vector<std::string> said;  // on stderr, unless the row is about stdout
        // Defaults to empty, so only the rows that set a prefix run through setpriv.
        std::string prefix = "";
    } rows[] = {
        // The input, as the system reports it.
        {{"decode", "absent.tpic"}, 1, {"ERR_OPEN", "absent.tpic: No such file or directory"}},
        {{"identify", "absent.tpic"}, 1, {"ERR_OPEN", "absent.tpic: No such file or directory"}},
        {{"extract", "absent.tarc"}, 1, {"ERR_OPEN", "absent.tarc: No such file or directory"}},
        {{"decode", "folder"}, 1, {"ERR_OPEN", "folder: Is a directory"}},
        {{"extract", "folder"}, 1, {"ERR_OPEN", "folder: Is a directory"}},
        {{"decode", "locked.tpic"}, 1, {"ERR_OPEN", "locked.tpic: Permission denied"}, without_permissions},
        {{"identify", "locked.tpic"}, 1, {"ERR_OPEN", "locked.tpic: Permission denied"}, without_permissions},
        // An empty file: every command says the same.
        {{"identify", "empty.tpic"}, 1, {"ERR_NOT_SUPPORTED", "empty.tpic is empty"}},
        {{"decode", "empty.tpic"}, 1, {"ERR_NOT_SUPPORTED", "empty.tpic is empty"}},
        {{"extract", "empty.tpic"}, 1, {"ERR_NOT_SUPPORTED", "empty.tpic is empty"}},
        // Plug-in directories that do not exist or hold no plug-in, in every command.
        {{"plugins", "--plugins", missing}, 1, {missing + " does not exist", "no plug-ins found"}},
        {{"identify", "pic.tpic", "--plugins", missing}, 1, {missing + " does not exist", "no plug-ins found"}},
        {{"decode", "pic.tpic", "--plugins", missing}, 1, {missing + " does not exist", "no plug-ins found"}},
        {{"extract", "arc.tarc", "--plugins", missing}, 1, {missing + " does not exist", "no plug-ins found"}},
        {{"configure", "tarc", "--plugins", missing}, 1, {missing + " does not exist", "no plug-ins found"}},
        {{"decode", "pic.tpic", "--plugins", no_plugins.path()}, 1,
         {no_plugins.path() + " holds no plug-in", "no plug-ins found"}},
        {{"decode", "pic.tpic", "--plugins", "pic.tpic"}, 1, {"pic.tpic is not a directory", "no plug-ins found"}},
        // A directory without plug-ins beside one with them is only mentioned.
        {{"decode", "pic.tpic", "-o", "p.png", "--plugins", missing, "--plugins", VMX_TEST_PLUGIN_DIR}, 0,
         {missing + " does not exist"}},
        // A plug-in name that names none is wrong usage.
        {{"decode", "pic.tpic", "--plugin", "nosuch"}, 2, {"no plug-in is named 'nosuch'"}},
        {{"extract", "arc.tarc", "--plugin", "nosuch"}, 2, {"no plug-in is named 'nosuch'"}},
        {{"configure", "nosuch"}, 2, {"no plug-in is named 'nosuch'"}},
        // The other family's command.
        {{"decode", "arc.tarc"}, 1, {"ERR_NOT_SUPPORTED", "arc.tarc is an archive that tarc-test reads",
                                     "try 'vmx extract arc.tarc'"}},
        {{"extract", "pic.tpic"}, 1, {"ERR_NOT_SUPPORTED", "pic.tpic is a picture that tpic-test reads",
                                      "try 'vmx decode pic.tpic'"}},
        // No plug-in chosen and none reads it: the sentence fits.
        {{"decode", "junk.bin"}, 1, {"ERR_NOT_SUPPORTED", "the plug-ins asked", "no plug-in reads junk.bin"}},
        {{"identify", "junk.bin"}, 1, {"ERR_NOT_SUPPORTED", "the plug-ins asked", "no plug-in reads junk.bin"}},
    };
    for (const row& w : rows) {
        std::string joined;
        for (const std::string& a : w.args) joined += a + " ";
        SCOPED_TRACE(joined);
        tool_run r = run(w.args, {}, "", w.prefix);
        EXPECT_EQ(r.code, w.code) << r.err;
        for (const std::string& words : w.said) EXPECT_NE(r.err.find(words), std::string::npos) << r.err;
        // No row here may print the usage text, not even the exit-2 rows. An unknown plug-in name
        // is reported by its own sentence, not by the generic usage.
        EXPECT_EQ(r.err.find("usage: vmx"), std::string::npos) << r.err;
    }
}

// -d creates every missing parent folder. Each member is written with its bytes, and each written
// file is listed on stdout with its size, using the path as given on the command line.
TEST_F(vmx_cli, extract_writes_members_into_a_new_directory) {
    std::vector<test_member> members = {{"a.bin", to_bytes("alpha")}, {"b.bin", to_bytes("beta")}};
    tmp.write("x.tarc", make_tarc(members));

    tool_run r = run({"extract", "x.tarc", "-d", "out/new/dir"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(list_files(tmp.file("out")), (std::vector<std::string>{"new/dir/a.bin", "new/dir/b.bin"}));
    // The sizes are the member lengths: "alpha" is 5 bytes and "beta" is 4.
    EXPECT_EQ(r.out, "out/new/dir/a.bin: 5 bytes\nout/new/dir/b.bin: 4 bytes\n");
    EXPECT_EQ(read_file(tmp.file("out/new/dir/b.bin")), to_bytes("beta"));

    // --member A.BIN selects a.bin, so member matching ignores case. The file is written under the
    // name as typed on the command line, not as stored in the archive.
    r = run({"extract", "x.tarc", "-d", "one", "--member", "A.BIN"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(list_files(tmp.file("one")), std::vector<std::string>{"A.BIN"});
    EXPECT_EQ(read_file(tmp.file("one/A.BIN")), to_bytes("alpha"));
    // Only what this run wrote is listed, an overwritten file included.
    write_file(tmp.file("one/other"), {1});
    r = run({"extract", "x.tarc", "-d", "one", "--member", "A.BIN", "--member", "b.bin"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "one/A.BIN: 5 bytes\none/b.bin: 4 bytes\n");

    // Asking for a member the archive lacks is its own error, ERR_NO_MEMBER, with exit 1.
    r = run({"extract", "x.tarc", "-d", "none", "--member", "c.bin"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("ERR_NO_MEMBER"), std::string::npos) << r.err;

    // --shortcuts writes a small text file in place of the member's bytes. It holds a fixed header
    // line, the archive path, two numbers the test computes, and the short plug-in name tarc, each
    // on its own line.
    r = run({"extract", "x.tarc", "-d", "short", "--shortcuts"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The text names the archive by its whole path, though the command named it from its folder.
    EXPECT_EQ(to_string(read_file(tmp.file("short/a.bin"))),
              "Vexilmora Archive Shortcut 2\n" + tmp.file("x.tarc") + "\n" + std::to_string(8 + 2 * 72) + "\n5\ntarc\n");

    // A member name that climbs out with ../ is refused with ERR_WRITE, and nothing lands beside
    // the destination folder.
    tmp.write("evil.tarc", make_tarc({{"../evil.bin", to_bytes("no")}}));
    r = run({"extract", "evil.tarc", "-d", "safe"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("ERR_WRITE"), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(tmp.file("evil.bin")));

    // A destination below a regular file cannot be created, which is also ERR_WRITE.
    write_file(tmp.file("plainfile"), {1});
    r = run({"extract", "x.tarc", "-d", "plainfile/sub"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("ERR_WRITE"), std::string::npos) << r.err;

    // Extract on a picture is ERR_NOT_SUPPORTED, the mirror of decode on an archive.
    tmp.write("pic.tpic", make_tpic(sample_tpic(2, 2)));
    r = run({"extract", "pic.tpic"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("ERR_NOT_SUPPORTED"), std::string::npos) << r.err;
}

// A batch runs each line as the command alone would: its own output files and status, and nothing a command set
// in the shared session (the shortcut flag of an extract) carried into the next.
TEST_F(vmx_cli, batch_runs_each_line_as_its_own_command) {
    tmp.write("x.tarc", make_tarc({{"a.bin", to_bytes("alpha")}}));
    const std::string list = "1\textract\tx.tarc\t-d\tshort\t--shortcuts\n"
                             "2\textract\tx.tarc\t-d\tdata\n"
                             "\n"
                             "3\tidentify\tnone.tpic\n"
                             "4\tbatch\tlist\r\n"
                             "5\n";
    tmp.write("list", to_bytes(list));
    tool_run r = run({"batch", "list"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    auto text = [&](const std::string& name) { return to_string(read_file(tmp.file(name))); };
    EXPECT_EQ(text("1.status"), "0\n");
    EXPECT_EQ(text("1.out"), "short/a.bin: " + std::to_string(text("short/a.bin").size()) + " bytes\n");
    EXPECT_EQ(text("short/a.bin").rfind("Vexilmora Archive Shortcut 2\n", 0), 0u);
    EXPECT_EQ(text("2.status"), "0\n");
    EXPECT_EQ(text("data/a.bin"), "alpha");
    EXPECT_EQ(text("3.status"), "1\n");
    EXPECT_NE(text("3.err").find("ERR_OPEN"), std::string::npos) << text("3.err");
    // A batch inside a batch is no command, and a line without a command is wrong usage.
    EXPECT_EQ(text("4.status"), "2\n");
    EXPECT_EQ(text("5.status"), "2\n");

    // A list file that cannot be read fails the whole batch with exit 1, and the message names the
    // file.
    r = run({"batch", "absent"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("absent"), std::string::npos) << r.err;
}

TEST_F(vmx_cli, scrambled_member_shortcut_decodes_through_the_tool) {
    tpic_fields fields = sample_tpic(5, 4);
    // One scrambled member. The shortcut extracted from it must still decode to the original
    // picture, so the decode reads through the shortcut and the archive it names, even though
    // extract was given an absolute path and decode a relative one.
    tmp.write("x.tscr", make_tscr({{"pic.tpic", make_tpic(fields), 0x77}}));
    tool_run r = run({"extract", tmp.file("x.tscr"), "-d", "short", "--shortcuts"});
    EXPECT_EQ(r.code, 0) << r.err;
    r = run({"decode", "short/pic.tpic", "-o", "pic.png"});
    EXPECT_EQ(r.code, 0) << r.err;
    expect_same_image(png(tmp.file("pic.png")), expected_image(fields));
}

// VEXILMORA_REGISTRY points the settings store at a file inside the temporary folder. The env list
// repeats the plug-in folder because a non-empty env replaces run()'s default.
TEST_F(vmx_cli, configure_drives_the_settings_dialog_headless) {
    const std::string registry = tmp.file("registry.reg");
    const std::vector<std::string> env = {"VEXILMORA_PLUGINS=" + std::string(VMX_TEST_PLUGIN_DIR),
                                          "VEXILMORA_REGISTRY=" + registry};
    // Each --click is pressed in order on the dialog, which runs without a screen. This sequence
    // exits 0 but stores nothing, so the registry file is never created.
    tool_run r = run({"configure", "tarc", "--click", "1002", "--click", "2"}, env);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(file_exists(registry));

    r = run({"configure", "tarc-test"}, env);  // closed without a choice: nothing stored
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(file_exists(registry));

    // This sequence stores a choice, written as the registry-style DWORD value "Choice" equal to
    // 1.
    r = run({"configure", "tarc", "--click", "1001", "--click", "1"}, env);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(to_string(read_file(registry)).find("\"Choice\"=dword:00000001"), std::string::npos);

    // Configuring tpic fails with exit 1, a runtime failure rather than the exit 2 of wrong usage.
    r = run({"configure", "tpic"}, env);
    EXPECT_EQ(r.code, 1);
}

}  // namespace

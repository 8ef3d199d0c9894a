// The registry of the Win32 subset layer: HKEY_CURRENT_USER in a REGEDIT4 text file ($VEXILMORA_REGISTRY).
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform_test_util.h"
#include "win32_layer.h"

using platform_test::exists;
using platform_test::slurp;
using platform_test::spit;
using platform_test::temp_dir;

namespace {

// The key every settings test uses, relative to HKEY_CURRENT_USER; create_settings_key builds it
// one level at a time, and write_mode and read_mode use it when no other key is given.
const char* const kSettingsKey = "Software\\Tessaroon\\leafpak2-arc";

// Saves an environment variable and puts it back.
class saved_env {
public:
    // Records whether the variable was set at all, so the destructor can tell an empty value from
    // an unset one and either restore it or remove it.
    explicit saved_env(const char* name) : name_(name) {
        const char* v = getenv(name);
        had_ = v != nullptr;
        if (had_) value_ = v;
    }
    // Runs when the enclosing test or fixture ends, so a test that changes the variable leaves the
    // process environment as it found it for the tests after it.
    ~saved_env() {
        if (had_)
            setenv(name_, value_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Holds the caller's pointer rather than a copy; every use here passes a string literal, which
    // lives for the whole run.
    const char* name_;
    bool had_;
    std::string value_;
};

// Each test gets its own registry file in a fresh temporary directory, reached through
// VEXILMORA_REGISTRY, so tests never see each other's keys.
class platform_registry : public ::testing::Test {
protected:
    // The file is only named here, not created; several tests check that it stays absent until
    // something is actually written.
    void SetUp() override {
        file_ = dir_.file("registry.reg");
        setenv("VEXILMORA_REGISTRY", file_.c_str(), 1);
    }

    // create_settings_key of the settings plug-in.
    void create_settings_key() {
        // Opens Software, then creates each level below it from its parent's handle, so relative
        // sub keys on opened handles are covered. Only the last disposition is kept:
        // REG_CREATED_NEW_KEY on a fresh registry, REG_OPENED_EXISTING_KEY on a repeat call.
        HKEY software = nullptr, maker = nullptr, plugin = nullptr;
        DWORD disposition = 0;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ | KEY_WRITE, &software), ERROR_SUCCESS);
        ASSERT_EQ(RegCreateKeyExA(software, "Tessaroon", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &maker,
                                  &disposition),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegCreateKeyExA(maker, "leafpak2-arc", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &plugin,
                                  &disposition),
                  ERROR_SUCCESS);
        last_disposition_ = disposition;
        EXPECT_EQ(RegCloseKey(plugin), ERROR_SUCCESS);
        EXPECT_EQ(RegCloseKey(maker), ERROR_SUCCESS);
        EXPECT_EQ(RegCloseKey(software), ERROR_SUCCESS);
    }

    // Opens the key without creating it and returns the first failing status, so a key that does
    // not exist yet shows up as ERROR_FILE_NOT_FOUND.
    LSTATUS write_mode(DWORD mode, const char* key_name = kSettingsKey) {
        HKEY key;
        LSTATUS st = RegOpenKeyExA(HKEY_CURRENT_USER, key_name, 0, KEY_SET_VALUE, &key);
        if (st != ERROR_SUCCESS) return st;
        // The size is fixed at 4 bytes, the size read_mode requires.
        st = RegSetValueExA(key, "ExpandMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode), 4);
        RegCloseKey(key);
        return st;
    }

    // read_expand_mode: -1 when any step fails.
    long read_mode(const char* key_name = kSettingsKey, const char* value_name = "ExpandMode") {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key_name, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
        DWORD value = 0, type = 0, size = 4;
        LSTATUS st = RegQueryValueExA(key, value_name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        // A value of another type or size also gives -1. For example, the three-byte REG_DWORD in
        // value_kinds_and_sizes comes back with size 3, so a missing value and a malformed one
        // look the same here.
        if (st != ERROR_SUCCESS || type != REG_DWORD || size != 4) return -1;
        return static_cast<long>(value);
    }

    // Declared first, so it is built before SetUp changes the variable and destroyed last, after
    // dir_, which puts the caller's VEXILMORA_REGISTRY back.
    saved_env env_{"VEXILMORA_REGISTRY"};
    temp_dir dir_;
    std::string file_;
    // Disposition of the deepest key from the latest create_settings_key call; zero until one has
    // run.
    DWORD last_disposition_ = 0;
};

}  // namespace

TEST_F(platform_registry, missing_file_is_an_empty_registry) {
    // Preset to a non-null value so the test proves that a failed open writes nullptr to the
    // output.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(read_mode(), -1);
    // HKEY_CURRENT_USER\Software always exists, as in Windows; it has no values.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "x", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    EXPECT_FALSE(exists(file_));  // reading never writes
}

TEST_F(platform_registry, settings_round_trip) {
    // write_mode only opens keys, so this first write fails until create_settings_key has made the
    // key.
    EXPECT_EQ(write_mode(1), ERROR_FILE_NOT_FOUND);  // the key is made first by create_settings_key
    create_settings_key();
    EXPECT_EQ(last_disposition_, REG_CREATED_NEW_KEY);
    // Creating a key writes the file, even though the key holds no values yet.
    ASSERT_TRUE(exists(file_));
    EXPECT_EQ(read_mode(), -1);  // the key exists, the value not yet

    ASSERT_EQ(write_mode(2), ERROR_SUCCESS);
    EXPECT_EQ(read_mode(), 2);
    std::string text = slurp(file_);
    // The file starts with the REGEDIT4 header and uses LF line ends; a DWORD is written as eight
    // hex digits, so 2 becomes dword:00000002 under its key's section.
    EXPECT_EQ(text.compare(0, 9, "REGEDIT4\n"), 0) << text;
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Tessaroon\\leafpak2-arc]\n\"ExpandMode\"=dword:00000002\n"),
              std::string::npos)
        << text;

    create_settings_key();
    EXPECT_EQ(last_disposition_, REG_OPENED_EXISTING_KEY);
    ASSERT_EQ(write_mode(0), ERROR_SUCCESS);
    EXPECT_EQ(read_mode(), 0);
    // The second write replaces the line in place; the old text for 2 is gone, not left beside the
    // new value.
    EXPECT_EQ(slurp(file_).find("ExpandMode\"=dword:00000002"), std::string::npos);
}

TEST_F(platform_registry, key_and_value_names_ignore_case) {
    create_settings_key();
    ASSERT_EQ(write_mode(1), ERROR_SUCCESS);
    // Both the key path and the value name are matched without regard to case, so a write through
    // another spelling updates the existing entry.
    EXPECT_EQ(read_mode("SOFTWARE\\tessaroon\\LEAFPAK2-ARC", "expandmode"), 1);
    ASSERT_EQ(write_mode(2, "software\\TESSAROON\\Leafpak2-Arc"), ERROR_SUCCESS);
    EXPECT_EQ(read_mode(), 2);
    std::string text = slurp(file_);
    // The file keeps the spelling it got first, and it holds exactly one ExpandMode line, since
    // its first and last positions are the same.
    EXPECT_EQ(text.find("TESSAROON"), std::string::npos) << text;  // the file keeps one spelling
    EXPECT_EQ(text.find("ExpandMode"), text.rfind("ExpandMode")) << text;
}

TEST_F(platform_registry, value_kinds_and_sizes) {
    create_settings_key();
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    // Backslashes, quotes and a two-byte character whose second byte is 0x5C; sizeof text counts
    // the NUL, so the stored size includes it.
    const char text[] = "C:\\dir\\\"quoted\" \x95\x5C";
    ASSERT_EQ(RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
              ERROR_SUCCESS);
    BYTE blob[100];
    for (int i = 0; i < 100; ++i) blob[i] = static_cast<BYTE>(i * 7);
    ASSERT_EQ(RegSetValueExA(key, "Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
    // A REG_DWORD of only 3 bytes is accepted; since it is not 4 bytes long, it is written in the
    // hex(4) form instead of as dword:.
    ASSERT_EQ(RegSetValueExA(key, "Short", 0, REG_DWORD, blob, 3), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "Lines", 0, REG_SZ, reinterpret_cast<const BYTE*>("a\nb"), 4), ERROR_SUCCESS);
    // A null value name sets the key's default value, which the file writes as @=.
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("default"), 8), ERROR_SUCCESS);

    std::string file_text = slurp(file_);
    // Each backslash and quote in the string is escaped, but the 0x5C after 0x95 is left bare
    // because it belongs to that two-byte character.
    EXPECT_NE(file_text.find("\"Path\"=\"C:\\\\dir\\\\\\\"quoted\\\" \x95\x5C\"\n"), std::string::npos) << file_text;
    // REG_BINARY is written as comma-separated lowercase hex pairs; the first bytes 0, 7 and 14
    // give 00,07,0e.
    EXPECT_NE(file_text.find("\"Blob\"=hex:00,07,0e,"), std::string::npos) << file_text;
    EXPECT_NE(file_text.find("\"Short\"=hex(4):00,07,0e\n"), std::string::npos) << file_text;
    EXPECT_NE(file_text.find("@=\"default\"\n"), std::string::npos) << file_text;

    // Size queries, exact buffers and buffers too small.
    DWORD type = 0, size = 0;
    // A null data pointer with a size pointer asks only for the type and the size, and the size
    // includes the terminating NUL.
    ASSERT_EQ(RegQueryValueExA(key, "Path", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, sizeof text);
    char out[64];
    size = 5;
    // With a 5-byte buffer the call returns ERROR_MORE_DATA and sets size to the full length
    // needed.
    EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(out), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof text);
    size = sizeof out;
    ASSERT_EQ(RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(out), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof text);
    EXPECT_EQ(0, memcmp(out, text, sizeof text));

    BYTE blob_out[100];
    size = sizeof blob_out;
    // Lowercase "blob" finds the value stored as "Blob".
    ASSERT_EQ(RegQueryValueExA(key, "blob", nullptr, &type, blob_out, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(0, memcmp(blob, blob_out, 100));

    size = sizeof blob_out;
    ASSERT_EQ(RegQueryValueExA(key, "Short", nullptr, &type, blob_out, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    // The three-byte REG_DWORD comes back with its own size, 3, not padded to 4.
    EXPECT_EQ(size, 3u);

    size = sizeof out;
    ASSERT_EQ(RegQueryValueExA(key, "Lines", nullptr, &type, reinterpret_cast<BYTE*>(out), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // A line feed inside string data is stored and read back; the size 4 is "a\nb" plus its NUL.
    // Only names with line breaks are refused.
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(out, "a\nb");

    size = sizeof out;
    // An empty name reads the default value that was set with a null name.
    ASSERT_EQ(RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(out), &size), ERROR_SUCCESS);
    EXPECT_STREQ(out, "default");

    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    DWORD reserved = 0;
    // A non-null reserved pointer, or a data buffer with no size pointer, is refused as
    // ERROR_INVALID_PARAMETER.
    EXPECT_EQ(RegQueryValueExA(key, "Path", &reserved, &type, nullptr, &size), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(out), nullptr),
              ERROR_INVALID_PARAMETER);
    // Null data with a nonzero size gives ERROR_NOACCESS instead of being read.
    EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
    // A line break cannot be stored in the file format: refused, the file stays readable.
    EXPECT_EQ(RegSetValueExA(key, "two\nlines", 0, REG_DWORD, blob, 4), ERROR_INVALID_PARAMETER);
    HKEY bad;
    // Key names with CR LF are refused the same way as value names with a line feed.
    EXPECT_EQ(RegCreateKeyExA(key, "a\r\nb", 0, nullptr, 0, KEY_WRITE, nullptr, &bad, nullptr),
              ERROR_INVALID_PARAMETER);
    size = sizeof out;
    // The earlier value still reads after the refused calls, so those calls left the file intact.
    EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(out), &size), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(platform_registry, hand_written_file_is_read_and_kept_on_rewrite) {
    // Shaped like a file written by another tool: CR LF line ends, a comment, a hex(7) value
    // continued with a trailing backslash, a section for another root, and the settings key in
    // other letter case with an unpadded dword:1.
    const std::string original =
        "REGEDIT4\r\n"
        "\r\n"
        "; settings of several programs\r\n"
        "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
        "\"Keep\"=\"me\"\r\n"
        "\"List\"=hex(7):61,00,62,00,\\\r\n"
        "  00,00\r\n"
        "\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Elsewhere]\r\n"
        "\"Foreign\"=dword:00000009\r\n"
        "\r\n"
        "[hkey_current_user\\software\\tessaroon\\LEAFPAK2-ARC]\r\n"
        "\"ExpandMode\"=dword:1\r\n"
        "\"After\"=dword:0000000a\r\n";
    spit(file_, original);
    // The unpadded dword:1 reads as 1, and the lowercase section header matches kSettingsKey.
    EXPECT_EQ(read_mode(), 1);

    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Other", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type, size = 0;
    ASSERT_EQ(RegQueryValueExA(key, "List", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_MULTI_SZ);
    // The continued hex(7) line joins into six bytes: 61,00,62,00 followed by 00,00.
    EXPECT_EQ(size, 6u);
    RegCloseKey(key);
    // Only HKEY_CURRENT_USER is here; the other root's section is kept but not seen.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Elsewhere", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // HKEY_LOCAL_MACHINE is not served from the file at all; the open fails even though its
    // section is present.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Elsewhere", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);

    struct stat before;
    ASSERT_EQ(stat(file_.c_str(), &before), 0);
    ASSERT_EQ(write_mode(2), ERROR_SUCCESS);
    EXPECT_EQ(read_mode(), 2);
    struct stat after;
    ASSERT_EQ(stat(file_.c_str(), &after), 0);
    // A different inode shows that the write built a new file and renamed it over the old one.
    EXPECT_NE(before.st_ino, after.st_ino);  // replaced by rename, not rewritten in place

    // Every other line stays as it was, in order (line ends become LF); the value keeps its place.
    std::string expected =
        "REGEDIT4\n"
        "\n"
        "; settings of several programs\n"
        "[HKEY_CURRENT_USER\\Software\\Other]\n"
        "\"Keep\"=\"me\"\n"
        "\"List\"=hex(7):61,00,62,00,\\\n"
        "  00,00\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Elsewhere]\n"
        "\"Foreign\"=dword:00000009\n"
        "\n"
        "[hkey_current_user\\software\\tessaroon\\LEAFPAK2-ARC]\n"
        "\"ExpandMode\"=dword:00000002\n"
        "\"After\"=dword:0000000a\n";
    // Only the ExpandMode line changes, to the eight-digit form; the lowercase header keeps its
    // spelling, and every CR LF becomes LF.
    EXPECT_EQ(slurp(file_), expected);

    // No temporary file is left beside it.
    int entries = 0;
    if (DIR* d = opendir(dir_.path().c_str())) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) ++entries;
        closedir(d);
    }
    // Only the registry file itself is left in the fixture's directory after the rename.
    EXPECT_EQ(entries, 1);

    // A new key goes to the end after a blank line; the rest stays.
    HKEY created;
    DWORD disposition = 0;
    // Creating a two-level path also creates the missing parent Software\New, and each key gets
    // its own section.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\New\\Deep", 0, nullptr, 0, KEY_WRITE, nullptr, &created,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    DWORD one = 1;
    ASSERT_EQ(RegSetValueExA(created, "V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    RegCloseKey(created);
    // Each new section follows a blank line and is followed by one; a key with no values is
    // written as a bare header.
    EXPECT_EQ(slurp(file_), expected +
                                "\n"
                                "[HKEY_CURRENT_USER\\Software\\New]\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\Software\\New\\Deep]\n"
                                "\"V\"=dword:00000001\n"
                                "\n");
    EXPECT_EQ(read_mode(), 2);
}

TEST_F(platform_registry, unparsable_file_reads_as_missing_keys_and_is_not_overwritten) {
    // Each text fails for a different reason: no header, an unclosed section bracket, a dword
    // wider than eight digits, a value before any section, an unclosed name quote, and bad hex
    // digits.
    const char* const garbage[] = {
        "this is not a registry\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Tessaroon\\leafpak2-arc\n\"ExpandMode\"=dword:00000001\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Tessaroon\\leafpak2-arc]\n\"ExpandMode\"=dword:123456789\n",
        "REGEDIT4\n\"ExpandMode\"=dword:00000001\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Tessaroon\\leafpak2-arc]\n\"ExpandMode=dword:00000001\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Tessaroon\\leafpak2-arc]\n\"Bin\"=hex:1,zz\n",
    };
    for (const char* text : garbage) {
        spit(file_, text);
        EXPECT_EQ(read_mode(), -1) << text;
        HKEY key = nullptr;
        // Even Software, which exists in an empty registry, is not found: a file that fails to
        // parse is not partly read.
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND) << text;
        DWORD disposition;
        // Creating a key is refused with ERROR_REGISTRY_CORRUPT, and the file's text is compared
        // afterwards to prove it was left unchanged.
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                  &disposition),
                  ERROR_REGISTRY_CORRUPT)
            << text;
        EXPECT_EQ(slurp(file_), text);
    }
    // Binary noise, NUL bytes and a lone lead byte at the end.
    std::string noise;
    // Because 131 is odd, the formula cycles through all 256 byte values, NUL included, and the
    // lone 0x95 appended after it leaves a lead byte with no second byte at end of file.
    for (int i = 0; i < 4096; ++i) noise.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
    noise += "\x95";
    spit(file_, noise);
    EXPECT_EQ(read_mode(), -1);
    // A string cut off right after a lead byte, with no closing quote, must fail to read instead
    // of running past the end.
    spit(file_, "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\X]\n\"A\"=\"\x95");
    EXPECT_EQ(read_mode("Software\\X", "A"), -1);
}

TEST_F(platform_registry, double_byte_key_names) {
    // 0x95 0x5C is one character: not a key separator.
    const char* name = "Software\\\x95\x5C\\Sub";
    HKEY key;
    DWORD disposition;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, name, 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    RegCloseKey(key);
    std::string text = slurp(file_);
    // The parent section holds the two-byte character whole; splitting at its 0x5C would have
    // produced a different section.
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\\x95\x5C]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\\x95\x5C\\Sub]\n"), std::string::npos) << text;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, name, 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // 0x95 0x7C differs from 0x95 0x5C; no case folding of trail bytes.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\\x95\x7C", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(platform_registry, key_removed_behind_an_open_handle) {
    // After the file is emptied behind the open handle, calls see the file as it is now: a write
    // reports ERROR_KEY_DELETED, a read reports the value missing, and closing still succeeds.
    create_settings_key();
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    spit(file_, "REGEDIT4\n\n");
    DWORD one = 1, size = 4;
    EXPECT_EQ(RegSetValueExA(key, "ExpandMode", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_KEY_DELETED);
    EXPECT_EQ(RegQueryValueExA(key, "ExpandMode", nullptr, nullptr, reinterpret_cast<BYTE*>(&one), &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(platform_registry, handles) {
    int not_a_key = 0;
    // An address the layer never returned is rejected, while closing the predefined root succeeds
    // and leaves the root usable below.
    EXPECT_EQ(RegCloseKey(&not_a_key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    HKEY key;
    EXPECT_EQ(RegOpenKeyExA(&not_a_key, "x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, nullptr, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
    // Creating under HKEY_LOCAL_MACHINE is refused with ERROR_ACCESS_DENIED.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\X", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    // An empty sub key opens the key itself; so does HKEY_CURRENT_USER's.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "", 0, KEY_READ, &key), ERROR_SUCCESS);
    HKEY again;
    // A null sub key opens the same key again under a new handle, distinct from key, which is
    // closed on its own.
    ASSERT_EQ(RegOpenKeyExA(key, nullptr, 0, KEY_READ, &again), ERROR_SUCCESS);
    EXPECT_NE(key, again);
    RegCloseKey(again);
    HKEY software;
    ASSERT_EQ(RegOpenKeyExA(key, "Software", 0, KEY_READ, &software), ERROR_SUCCESS);
    RegCloseKey(software);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A second close of the same handle is refused.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    // None of these opens or closes wrote the file.
    EXPECT_FALSE(exists(file_));
}

TEST_F(platform_registry, strings_and_names_ending_in_a_lead_byte_read_back_exactly) {
    create_settings_key();
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ | KEY_WRITE, &key), ERROR_SUCCESS);
    // Every lead byte at the end of a name and of a string (names compare as if the lone lead byte were not
    // there, so each has a prefix of its own); then a string of a lone lead byte, and characters whose second
    // byte is a backslash or a quote, which stay whole.
    std::vector<std::pair<std::string, std::string>> values;
    // The two ranges give 31 + 29 = 60 names; the number in each name keeps them distinct.
    for (int lead = 0x81; lead <= 0xFC; lead++)
        if (lead <= 0x9F || lead >= 0xE0)
            values.push_back({"N" + std::to_string(lead) + (char)lead, std::string("text ") + (char)lead});
    values.push_back({"lone", "\x81"});
    values.push_back({"\x95\x5C", "a\x95\x5C"});
    values.push_back({"\x81\"", "\x81\"\\\x81\x81\x81"});
    for (const auto& v : values)
        ASSERT_EQ(RegSetValueExA(key, v.first.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(v.second.c_str()),
                                 static_cast<DWORD>(v.second.size() + 1)),
                  ERROR_SUCCESS);
    RegCloseKey(key);

    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    for (const auto& v : values) {
        char buf[64] = {};
        DWORD type = 0, size = sizeof buf;
        ASSERT_EQ(RegQueryValueExA(key, v.first.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
                  ERROR_SUCCESS)
            << v.first;
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        // Compares size bytes, NUL included, so a byte dropped or added at the end shows up as a
        // mismatch.
        EXPECT_EQ(std::string(buf, size), v.second + '\0') << v.first;
    }
    RegCloseKey(key);
    // The file as a whole still reads, for values written before and after.
    ASSERT_EQ(write_mode(3), ERROR_SUCCESS);
    EXPECT_EQ(read_mode(), 3);
}

TEST_F(platform_registry, writers_through_a_link_and_through_the_file_keep_each_others_values) {
    // Odd-numbered writers use the symbolic link in via/ and even-numbered ones use the real file,
    // so a write through the link has to replace the file it points to.
    const std::string real = dir_.file("real/registry.reg"), link_path = dir_.file("via/registry.reg");
    ASSERT_EQ(mkdir(dir_.file("real").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir_.file("via").c_str(), 0755), 0);
    setenv("VEXILMORA_REGISTRY", real.c_str(), 1);
    create_settings_key();
    ASSERT_EQ(symlink(real.c_str(), link_path.c_str()), 0);

    // 8 processes times 40 values give 320 distinct names; writer 3's value 5 is named "w3-5" and
    // holds 3*40+5 = 125.
    constexpr int writers = 8, each = 40;
    std::vector<pid_t> children;
    for (int w = 0; w < writers; w++) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("VEXILMORA_REGISTRY", (w % 2 ? link_path : real).c_str(), 1);
            int failures = 0;
            for (int i = 0; i < each; i++) {
                HKEY key;
                if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
                    failures++;
                    continue;
                }
                const DWORD value = static_cast<DWORD>(w * each + i);
                const std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
                if (RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) !=
                    ERROR_SUCCESS)
                    failures++;
                RegCloseKey(key);
            }
            // _exit leaves out the test framework's teardown and the fixture's destructors in the
            // child, so only the parent removes the directory; exit status 1 reports any failed
            // open or set.
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    struct stat st;
    ASSERT_EQ(lstat(link_path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));  // the link still names the file
    int kept = 0;
    for (int w = 0; w < writers; w++)
        for (int i = 0; i < each; i++)
            kept += read_mode(kSettingsKey, ("w" + std::to_string(w) + "-" + std::to_string(i)).c_str()) ==
                    w * each + i;
    // All 320 values must survive: no writer's rewrite may drop a value that another process
    // stored.
    EXPECT_EQ(kept, writers * each);
}

TEST_F(platform_registry, default_locations) {
    // Both variables are restored when this test ends, before the fixture's own saved_env runs.
    saved_env xdg("XDG_CONFIG_HOME");
    saved_env home("HOME");
    // With VEXILMORA_REGISTRY unset, the file goes to $XDG_CONFIG_HOME/vexilmora/registry.reg, or
    // to $HOME/.config/vexilmora/registry.reg when that variable is unset.
    unsetenv("VEXILMORA_REGISTRY");

    setenv("XDG_CONFIG_HOME", dir_.file("cfg").c_str(), 1);
    create_settings_key();
    EXPECT_TRUE(exists(dir_.file("cfg/vexilmora/registry.reg")));
    ASSERT_EQ(write_mode(1), ERROR_SUCCESS);
    EXPECT_EQ(read_mode(), 1);

    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", dir_.file("home").c_str(), 1);
    EXPECT_EQ(read_mode(), -1);  // another file
    create_settings_key();
    EXPECT_TRUE(exists(dir_.file("home/.config/vexilmora/registry.reg")));
    ASSERT_EQ(write_mode(2), ERROR_SUCCESS);
    EXPECT_EQ(read_mode(), 2);

    setenv("XDG_CONFIG_HOME", dir_.file("cfg").c_str(), 1);
    // Once XDG_CONFIG_HOME is set again it takes precedence over HOME, so reads return to the
    // first file, where 1 is still stored.
    EXPECT_EQ(read_mode(), 1);
}

// Helpers of the Leaf tests.
#include "leaf_test_util.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// dir_ is declared before path_, so the directory exists when the path is built. setenv replaces
// any value already set.
registry_env::registry_env() : path_(dir_.file("registry.reg")) { setenv("VEXILMORA_REGISTRY", path_.c_str(), 1); }

// Unsets the variable rather than restoring a value it had before.
registry_env::~registry_env() { unsetenv("VEXILMORA_REGISTRY"); }

void registry_env::write(const std::string& body) {
    // The file is the REGEDIT4 line, a blank line, then the body.
    const std::string text = "REGEDIT4\n\n" + body;
    write_file(path_, bytes(text.begin(), text.end()));
}

std::string expand_mode_registry(const std::string& value_line) {
    return "[HKEY_CURRENT_USER\\Software\\Tessaroon\\leafpak2-arc]\n" + value_line + "\n";
}

void registry_env::set_mode(int mode) {
    char line[64];
    // %08x writes the int as eight hex digits: mode 2 gives dword:00000002, and -1 gives ffffffff.
    snprintf(line, sizeof(line), "\"ExpandMode\"=dword:%08x", mode);
    write(expand_mode_registry(line));
}

// Deletes the file but leaves VEXILMORA_REGISTRY pointing at the now missing path.
void registry_env::remove() { unlink(path_.c_str()); }

vmx::plugin* load_plugin(vmx::host& h, const std::string& name) {
    std::string error;
    vmx::plugin* p = h.load(std::string(VMX_PLUGIN_DIR) + "/" + name + ".vmx", &error);
    // EXPECT rather than ASSERT: the test goes on and the caller gets nullptr back.
    EXPECT_NE(p, nullptr) << name << ": " << error;
    return p;
}

uint32_t picture_stride(const vmx::picture& p) {
    const BITMAPINFOHEADER& h = p.info()->header;
    // Rows are padded to 4 bytes: width 5 at 24 bits is 120 bits, giving 16 bytes. The 64-bit
    // product keeps a large width from overflowing.
    return (uint32_t)(((uint64_t)h.biWidth * h.biBitCount + 31) / 32 * 4);
}

uint8_t pixel8(const vmx::picture& p, int x, int y) {
    const BITMAPINFOHEADER& h = p.info()->header;
    // The block is bottom-up, so image row y is stored row height - 1 - y; this relies on a
    // positive height.
    return p.bits()[(size_t)(h.biHeight - 1 - y) * picture_stride(p) + (size_t)x];
}

std::array<uint8_t, 3> pixel24(const vmx::picture& p, int x, int y) {
    const BITMAPINFOHEADER& h = p.info()->header;
    const BYTE* q = p.bits() + (size_t)(h.biHeight - 1 - y) * picture_stride(p) + (size_t)x * 3;
    return {q[0], q[1], q[2]};
}

std::array<uint8_t, 3> palette_bgr(const vmx::picture& p, int index) {
    const RGBQUAD& q = p.info()->palette[index];
    return {q.rgbBlue, q.rgbGreen, q.rgbRed};
}

void expect_plain_header(const vmx::picture& p, int width, int height, int bit_count, int source_depth) {
    const _pixelinfo& i = *p.info();
    EXPECT_EQ(i.source_depth, source_depth);
    EXPECT_EQ(i.reserved, 0);
    // A fourth transparent byte of 0xFF stands for no transparent colour.
    EXPECT_EQ(i.transparent[3], 0xFF);
    EXPECT_EQ(i.header.biSize, 40u);
    EXPECT_EQ(i.header.biWidth, width);
    EXPECT_EQ(i.header.biHeight, height);
    EXPECT_EQ(i.header.biPlanes, 1);
    EXPECT_EQ(i.header.biBitCount, bit_count);
    EXPECT_EQ(i.header.biCompression, 0u);
    EXPECT_EQ(i.header.biSizeImage, 0u);
    EXPECT_EQ(i.header.biXPelsPerMeter, 1);
    EXPECT_EQ(i.header.biYPelsPerMeter, 1);
    EXPECT_EQ(i.header.biClrUsed, 0u);
    EXPECT_EQ(i.header.biClrImportant, 0u);
}

leaf_tile numbered_tile() {
    leaf_tile t;
    for (int i = 0; i < 256; i++) t[i] = (uint8_t)i;
    return t;
}

leaf_tile solid_tile(uint8_t value) {
    leaf_tile t;
    t.fill(value);
    return t;
}

// A global, so the plain function callback can reach it; wanted keeps growing across calls until a
// test clears it.
companion_script g_companions;

int scripted_find_companion(const char* wanted, char* found, const _callbackinfo*) {
    std::string w = wanted;
    g_companions.wanted.push_back(w);
    for (const auto& [extension, answer] : g_companions.answers) {
        // Matches by case-sensitive suffix; the first entry in table order wins. A wanted
        // "a/b.C16" takes the ".C16" answer.
        if (w.size() < extension.size() || w.compare(w.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        if (g_companions.fill_whole_buffer) {
            // A 10-byte answer leaves bytes 10 to 259 as 'X', with no terminator anywhere.
            memset(found, 'X', 260);
            memcpy(found, answer.data(), answer.size() < 259 ? answer.size() : 259);
        } else {
            // Copies the terminator too, so the caller's buffer must hold the answer's size plus
            // one.
            memcpy(found, answer.c_str(), answer.size() + 1);
        }
        return 1;
    }
    return 0;
}

bytes shortcut_text(const std::string& archive, uint32_t offset, uint32_t size) {
    // Five newline-ended lines: the header, the archive path, the offset and size in decimal, then
    // "leafpak".
    const std::string text = "Vexilmora Archive Shortcut 2\n" + archive + "\n" + std::to_string(offset) + "\n" +
                             std::to_string(size) + "\nleafpak\n";
    return bytes(text.begin(), text.end());
}

// Helpers of the Leaf tests: the registry setting, plug-ins loaded through the reference host, and exact pixel
// reads from handed-out pictures.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "leaf_tiles_writer.h"
#include "test_files.h"
#include "vmxhost.h"

// Points VEXILMORA_REGISTRY at a file of the test's own for the fixture's lifetime.
class registry_env {
public:
    registry_env();
    ~registry_env();
    // Writes a registry file holding only the given text after the header line.
    void write(const std::string& body);
    // ExpandMode as a DWORD value of the Leaf archive's key.
    void set_mode(int mode);
    void remove();
    const std::string& path() const { return path_; }

private:
    temp_dir dir_;
    std::string path_;
};

std::string expand_mode_registry(const std::string& value_line);

// The plug-in <name>.vmx of this build, loaded through the host; fails the test when it does not load.
vmx::plugin* load_plugin(vmx::host& h, const std::string& name);

// Pixel reads by image coordinates (top-left origin) from a bottom-up block.
uint32_t picture_stride(const vmx::picture& p);
uint8_t pixel8(const vmx::picture& p, int x, int y);
std::array<uint8_t, 3> pixel24(const vmx::picture& p, int x, int y);  // blue, green, red
std::array<uint8_t, 3> palette_bgr(const vmx::picture& p, int index);

// The fixed header fields every Leaf picture carries: planes 1, compression 0, 1 x 1 pixels per metre, no
// transparent colour, reserved 0.
void expect_plain_header(const vmx::picture& p, int width, int height, int bit_count, int source_depth);

// The tile every test draws: pixel (x, y) holds 16 y + x, so each orientation shows as a distinct pattern.
leaf_tile numbered_tile();
// A tile filled with one value.
leaf_tile solid_tile(uint8_t value);

// The find_companion callback tests install: records what was wanted, then answers from the table (by the
// extension of the wanted path) or declines. A missing entry declines.
struct companion_script {
    std::vector<std::string> wanted;
    std::vector<std::pair<std::string, std::string>> answers;  // extension (".C16") -> path to hand back
    bool fill_whole_buffer = false;  // write 260 bytes without a NUL: the answer's first 259 bytes, then 'X'
};
extern companion_script g_companions;
int scripted_find_companion(const char* wanted, char* found, const _callbackinfo* cb);

// A shortcut text naming size bytes at offset of archive.
bytes shortcut_text(const std::string& archive, uint32_t offset, uint32_t size);

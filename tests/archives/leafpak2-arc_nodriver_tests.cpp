// The settings dialog of the Leaf PAK2 archive in a process with no dialog driver: it cannot be shown, and the
// stored setting stays.
#include <gtest/gtest.h>

#include <cstdlib>

#include "test_files.h"
#include "vmxhost.h"

TEST(leafpak2_without_a_driver, configure_answers_that_the_dialog_cannot_be_shown) {
    temp_dir dir;
    const std::string registry = dir.file("registry.reg");
    const std::string text =
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tessaroon\\leafpak2-arc]\n\"ExpandMode\"=dword:00000001\n";
    write_file(registry, bytes(text.begin(), text.end()));
    setenv("VEXILMORA_REGISTRY", registry.c_str(), 1);
    vmx::host host({VMX_PLUGIN_DIR});
    std::string error;
    vmx::plugin* p = host.load(std::string(VMX_PLUGIN_DIR) + "/leafpak2-arc.vmx", &error);
    ASSERT_TRUE(p) << error;
    ASSERT_TRUE(p->exports().Configure);
    EXPECT_EQ(p->exports().Configure(nullptr, 1), ERR_DIALOG);
    EXPECT_EQ(p->exports().Configure(nullptr, 2), -1);
    EXPECT_EQ(read_file(registry), bytes(text.begin(), text.end()));
    unsetenv("VEXILMORA_REGISTRY");
}

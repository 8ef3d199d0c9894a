// The damaged-input sweep: every cut and many single-byte changes of a valid file, decoded through the host.
#include <algorithm>

#include "plugin_fixture.h"

void sweep_damaged_inputs(const vmx::plugin& p, const bytes& data, const std::string& name,
                          const std::vector<ERRCODE>& allowed, size_t step, const std::vector<uint8_t>& masks) {
    temp_dir dir;
    std::string path = dir.file(name);
    int failures = 0;
    auto is_allowed = [&](ERRCODE r) {
        return r == ERR_OK || r == ERR_OPEN || std::find(allowed.begin(), allowed.end(), r) != allowed.end();
    };
    auto run = [&](const bytes& b, const std::string& what) {
        if (failures > 5) return;
        write_file(path, b);
        ERRCODE s = p.is_supported(path, 0, nullptr);
        vmx::picture pic;
        ERRCODE r = p.get_picture(path, 0, nullptr, &pic);
        if (!is_allowed(s) || !is_allowed(r)) {
            failures++;
            ADD_FAILURE() << p.name() << " " << what << ": IsSupported " << vmx::errcode_name(s) << ", GetPicture "
                          << vmx::errcode_name(r);
            return;
        }
        if (r == ERR_OK) {
            vmx::image img;
            std::string error;
            if (!vmx::picture_to_image(pic, &img, &error)) {
                failures++;
                ADD_FAILURE() << p.name() << " " << what << ": unusable picture: " << error;
            }
        }
    };
    for (size_t n = 0; n < data.size(); n += step) run(bytes(data.begin(), data.begin() + n), "cut to " + std::to_string(n));
    for (size_t i = 0; i < data.size(); i += step)
        for (uint8_t mask : masks) {
            bytes b = data;
            b[i] ^= mask;
            run(b, "byte " + std::to_string(i) + " xor " + std::to_string(mask));
        }
}

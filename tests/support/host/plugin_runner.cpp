// Running built plug-ins through the reference host, and the damage sweep.
#include "plugin_runner.h"

#include <algorithm>

vmx::host& test_host() {
    static vmx::host h({VMX_PLUGIN_DIR});
    return h;
}

plugin_runner::plugin_runner(const std::string& deliverable) {
    std::string error;
    plugin_ = test_host().load(std::string(VMX_PLUGIN_DIR) + "/" + deliverable + ".vmx", &error);
    if (!plugin_) ADD_FAILURE() << deliverable << ": " << error;
}

std::string plugin_runner::info_string() const {
    char buf[512] = {};
    int n = plugin_->exports().GetVexilmoraPluginInfo(buf, sizeof buf);
    return std::string(buf, n > 0 ? (size_t)n : 0);
}

std::string plugin_runner::write(const bytes& data, const std::string& name) {
    return dir_.write(name.empty() ? "input" + std::to_string(files_++) : name, data);
}

ERRCODE plugin_runner::is_supported(const bytes& data, _callbackinfo* cb) {
    return plugin_->is_supported(write(data), 0, cb);
}

ERRCODE plugin_runner::get_picture(const bytes& data, vmx::picture* out, _callbackinfo* cb) {
    return plugin_->get_picture(write(data), 0, cb, out);
}

ERRCODE plugin_runner::get_multi(const bytes& data, std::vector<vmx::picture>* out, _callbackinfo* cb) {
    return plugin_->get_multi_picture(write(data), 0, cb, out);
}

namespace {

bool allowed_code(ERRCODE r, std::initializer_list<ERRCODE> allowed) {
    return std::find(allowed.begin(), allowed.end(), r) != allowed.end();
}

template <class Run>
void sweep(const bytes& valid, size_t step, Run run) {
    for (size_t n = 0; n < valid.size(); n += step) {
        SCOPED_TRACE("cut to " + std::to_string(n) + " bytes");
        run(bytes(valid.begin(), valid.begin() + (long)n));
        if (::testing::Test::HasFatalFailure()) return;
    }
    for (size_t i = 0; i < valid.size(); i += step) {
        SCOPED_TRACE("byte " + std::to_string(i) + " inverted");
        bytes b = valid;
        b[i] ^= 0xFF;
        run(b);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

void expect_convertible(const vmx::picture& pic) {
    vmx::image img;
    std::string error;
    ASSERT_TRUE(vmx::picture_to_image(pic, &img, &error)) << error;
}

// The host's view of one input: the check's answer, then the decode's, which must agree with it.
template <class Decode>
void check_and_decode(plugin_runner& p, const bytes& data, std::initializer_list<ERRCODE> allowed, Decode decode) {
    std::string path = p.write(data, "sweep");
    ERRCODE checked = p.get()->is_supported(path, 0, test_host().cb());
    ERRCODE r = decode(path);
    ASSERT_TRUE(allowed_code(checked, allowed)) << "IsSupported: " << vmx::errcode_name(checked);
    ASSERT_TRUE(allowed_code(r, allowed)) << "decode: " << vmx::errcode_name(r);
    if (checked == ERR_NOT_SUPPORTED && r != ERR_OPEN) {
        ASSERT_EQ(r, ERR_NOT_SUPPORTED);
    }
}

}  // namespace

void sweep_picture(plugin_runner& p, const bytes& valid, std::initializer_list<ERRCODE> allowed, size_t step) {
    sweep(valid, step, [&](const bytes& data) {
        vmx::picture pic;
        check_and_decode(p, data, allowed, [&](const std::string& path) {
            return p.get()->get_picture(path, 0, test_host().cb(), &pic);
        });
        if (pic.info()) expect_convertible(pic);
    });
}

void sweep_multi(plugin_runner& p, const bytes& valid, std::initializer_list<ERRCODE> allowed, size_t step) {
    sweep(valid, step, [&](const bytes& data) {
        std::vector<vmx::picture> pics;
        check_and_decode(p, data, allowed, [&](const std::string& path) {
            return p.get()->get_multi_picture(path, 0, test_host().cb(), &pics);
        });
        for (const vmx::picture& pic : pics) expect_convertible(pic);
    });
}

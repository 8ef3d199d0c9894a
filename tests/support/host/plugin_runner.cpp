// Running built plug-ins through the reference host, and the damage sweep.
#include "plugin_runner.h"

#include <algorithm>

#include "build_dirs.h"
#include "portable.h"

// The host is built once, on the first call, over the build's plug-in directory, and every test
// then shares it, so a callback one test sets on it stays set until something resets it.
vmx::host& test_host() {
    static vmx::host h({vmx_build_plugin_dir});
    return h;
}

// Installs an observer on the shared host that appends each (done, total) report and answers 1
// (stop) once done reaches cancel_at, otherwise 0. The default of -1 never stops. For example,
// with cancel_at 3 the reports with done 0, 1 and 2 get 0, and done 3 gets 1.
progress_recorder::progress_recorder(int cancel_at) : cancel_at(cancel_at) {
    test_host().progress_observer = [this](int done, int total) {
        reports.emplace_back(done, total);
        // The lambda captures only this, so it reads the member. Changing cancel_at after
        // construction moves the point where the answer turns to stop.
        return this->cancel_at >= 0 && done >= this->cancel_at ? 1 : 0;
    };
}

// Resets the shared host's observer so that no later report reaches a destroyed recorder.
progress_recorder::~progress_recorder() { test_host().progress_observer = nullptr; }

// Keeps the first element of each recorded pair, in report order.
std::vector<int> progress_recorder::done() const {
    std::vector<int> values;
    for (const auto& r : reports) values.push_back(r.first);
    return values;
}

// Loads <plugin dir>/<deliverable>.vmx. On failure it records a non-fatal test failure with the
// host's message and leaves plugin_ null, which get() then returns.
plugin_runner::plugin_runner(const std::string& deliverable) {
    std::string error;
    plugin_ = test_host().load(std::string(vmx_build_plugin_dir) + "/" + deliverable + ".vmx", &error);
    if (!plugin_) ADD_FAILURE() << deliverable << ": " << error;
}

std::string plugin_runner::info_string() const {
    // The buffer is zero-filled and the export's returned count is taken as the length. A zero or
    // negative count yields an empty string.
    char buf[512] = {};
    int n = plugin_->exports().GetVexilmoraPluginInfo(buf, sizeof buf);
    return std::string(buf, n > 0 ? (size_t)n : 0);
}

std::string plugin_runner::write(const bytes& data, const std::string& name) {
    // Unnamed writes are called input0, input1 and so on from files_, so each call gets a file of
    // its own.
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

// ERR_OK and ERR_OPEN are accepted for any input; any other code passes only if it is listed in
// allowed.
bool answer_allowed(ERRCODE r, const std::vector<ERRCODE>& allowed) {
    return r == ERR_OK || r == ERR_OPEN || std::find(allowed.begin(), allowed.end(), r) != allowed.end();
}

// Whether the picture's block is as large as its header says, however large the header.
bool block_holds_picture(const vmx::picture& pic) {
    // A picture whose header width or height is zero or negative, or whose block is null, fails at
    // once.
    const BITMAPINFOHEADER& h = pic.info()->header;
    if (h.biWidth <= 0 || h.biHeight <= 0 || !pic.bits()) return false;
    // Rows are padded to a multiple of 4 bytes, worked in 64 bits so that huge header values
    // cannot overflow. For example, width 5 at 4 bits gives (20+31)/32*4 = 4 bytes, and at 24 bits
    // gives (120+31)/32*4 = 16 bytes.
    uint64_t stride = ((uint64_t)h.biWidth * h.biBitCount + 31) / 32 * 4;
    return vmx::sys::block_size(pic.bits()) >= stride * (uint64_t)h.biHeight;
}

// One damaged input: empty when it keeps every rule, else what it broke.
std::string read_damaged(const vmx::plugin& p, const std::string& path, _callbackinfo* cb, const damage_sweep& how) {
    const std::vector<ERRCODE>& allowed = how.allowed;
    // The check runs first and the decode always follows on the same path, whatever the check
    // answered.
    ERRCODE checked = p.is_supported(path, 0, cb);
    std::vector<vmx::picture> pics;
    ERRCODE decoded;
    // A multi plug-in fills pics directly. A single picture is kept only when the decode answered
    // ERR_OK.
    if (p.info().kind == vmx::plugin_kind::multi) {
        decoded = p.get_multi_picture(path, 0, cb, &pics);
    } else {
        vmx::picture pic;
        decoded = p.get_picture(path, 0, cb, &pic);
        if (decoded == ERR_OK) pics.push_back(std::move(pic));
    }
    // Fails when either code is outside the allowed set. It also fails when the check said
    // ERR_NOT_SUPPORTED but the decode answered neither ERR_NOT_SUPPORTED nor ERR_OPEN, unless
    // decode_checks_less is set. For example, a check of ERR_NOT_SUPPORTED followed by a decode of
    // ERR_OK fails.
    if (!answer_allowed(checked, allowed) || !answer_allowed(decoded, allowed) ||
        (checked == ERR_NOT_SUPPORTED && decoded != ERR_NOT_SUPPORTED && decoded != ERR_OPEN &&
         !how.decode_checks_less))
        return std::string("IsSupported ") + vmx::errcode_name(checked) + ", decode " + vmx::errcode_name(decoded);
    for (const vmx::picture& pic : pics) {
        if (!pic.info()) return "a picture without its header";
        const BITMAPINFOHEADER& h = pic.info()->header;
        if (how.empty_pictures && (h.biWidth == 0 || h.biHeight == 0)) continue;
        // The casts to uint32_t turn a negative width or height into a huge value, so such a
        // picture also counts as beyond the host size and only needs a large enough block.
        if (how.beyond_host_size && ((uint32_t)h.biWidth > vmx::MAX_IMAGE_DIMENSION ||
                                     (uint32_t)h.biHeight > vmx::MAX_IMAGE_DIMENSION)) {
            if (!block_holds_picture(pic)) return "a block smaller than its picture";
            continue;
        }
        vmx::image img;
        std::string error;
        // Every other picture must convert through the host's own conversion; its error text is
        // passed on.
        if (!vmx::picture_to_image(pic, &img, &error)) return "unusable picture: " + error;
    }
    return "";
}

}  // namespace

void sweep_damaged_inputs(const vmx::plugin& p, const std::string& path, const bytes& valid, const damage_sweep& how) {
    // An optional that is set to nullptr is used as it stands, so a test can hand the plug-in a
    // null record.
    _callbackinfo* cb = how.cb ? *how.cb : test_host().cb();
    // Each damaged copy overwrites path before it is read. A broken rule is reported with the
    // plug-in's name and a description of the change, and run returns whether the copy passed.
    auto run = [&](const bytes& data, const std::string& what) {
        write_file(path, data);
        std::string broken = read_damaged(p, path, cb, how);
        if (!broken.empty()) ADD_FAILURE() << p.name() << ", " << what << ": " << broken;
        return broken.empty();
    };
    // Lengths go 0, step, 2*step and so on, always below the full size, so the intact file is
    // never read here. The sweep returns at the first failure.
    for (size_t n = 0; n < valid.size(); n += how.step)
        if (!run(bytes(valid.begin(), valid.begin() + (long)n), "cut to " + std::to_string(n) + " bytes")) return;
    // Each copy starts from the valid bytes, so exactly one byte differs from the original per
    // run.
    for (size_t i = 0; i < valid.size(); i += how.step) {
        for (uint8_t mask : how.masks) {
            bytes b = valid;
            b[i] ^= mask;
            if (!run(b, "byte " + std::to_string(i) + " xor " + std::to_string(mask))) return;
        }
    }
}

// Unlike the picture sweep, this never stops early: run sees every copy. The flips are bounded by
// both the file size and flip_end.
void sweep_damaged_archive(const bytes& valid, const archive_damage& how,
                           const std::function<void(const bytes& damaged, const std::string& what)>& run) {
    for (size_t n = 0; n < valid.size(); n += how.cut_step) run(bytes(valid.begin(), valid.begin() + (long)n),
                                                                  "cut to " + std::to_string(n) + " bytes");
    for (size_t i = how.flip_from; i < valid.size() && i < how.flip_end; i += how.flip_step) {
        for (uint8_t mask : how.masks) {
            bytes b = valid;
            b[i] ^= mask;
            run(b, "byte " + std::to_string(i) + " xor " + std::to_string(mask));
        }
    }
}

// Besides the code, the output must stay untouched: an empty vector, or a picture with no header.
void expect_refused(plugin_runner& p, const bytes& file, ERRCODE code) {
    EXPECT_EQ(p.is_supported(file), code);
    if (p.get()->info().kind == vmx::plugin_kind::multi) {
        std::vector<vmx::picture> pics;
        EXPECT_EQ(p.get_multi(file, &pics), code);
        EXPECT_TRUE(pics.empty());
    } else {
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(file, &pic), code);
        EXPECT_EQ(pic.info(), nullptr);
    }
}

// Writing an empty file named "sweep" gives a path in the runner's directory, which each damaged
// copy then overwrites.
void sweep_damaged_inputs(plugin_runner& p, const bytes& valid, const damage_sweep& how) {
    sweep_damaged_inputs(*p.get(), p.write({}, "sweep"), valid, how);
}

// vmx_fuzz_seeds: writes each plug-in's seed corpus from the sample files, their wrapped forms and the hand-made seeds.
//
//   vmx_fuzz_seeds SAMPLES_DIR HANDMADE_DIR PLUGIN_DIR OUT_DIR DELIVERABLE...
//
// OUT_DIR/<deliverable>/ receives, for every sample of the plug-in (or one sample of every plug-in when it has
// none yet): the sample; the sample with its same-named siblings as companion files; a shortcut text whose window
// is the sample; the sample packed in an SZDD container; for archives, each shortcut text the plug-in writes for
// the sample's members, with the archive as a companion. Then HANDMADE_DIR/all/* and HANDMADE_DIR/<deliverable>/*.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "driver.h"
#include "shortcut.h"

namespace {

using bytes = std::vector<uint8_t>;

// Larger samples make slow seeds; the fuzzer grows what it needs from small ones.
constexpr size_t MAX_SEED_SIZE = 256 * 1024;
constexpr size_t SAMPLES_PER_PLUGIN = 8;
constexpr size_t SHORTCUTS_PER_SAMPLE = 4;

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            struct stat st;
            if (n != "." && n != ".." && stat((dir + "/" + n).c_str(), &st) == 0) names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool is_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_dir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool read_all(const std::string& path, bytes* out) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    fclose(f);
    return true;
}

bool write_all(const std::string& path, const bytes& data) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = data.empty() || fwrite(data.data(), 1, data.size(), f) == data.size();
    return fclose(f) == 0 && ok;
}

void append(bytes* b, const std::string& s) { b->insert(b->end(), s.begin(), s.end()); }
void append(bytes* b, const bytes& s) { b->insert(b->end(), s.begin(), s.end()); }

void add_companion(bytes* b, const std::string& extension, const bytes& data) {
    append(b, std::string(vmx_fuzz::COMPANION_MARK) + extension + "\n");
    append(b, data);
}

std::string stem(const std::string& name) { return name.substr(0, name.find_last_of('.')); }
std::string extension(const std::string& name) {
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// A shortcut text whose window, in the input file itself, is exactly the bytes after its five lines.
bytes self_shortcut(const bytes& sample) {
    std::string head;
    size_t offset = 0;
    for (int i = 0; i < 4; i++) {  // the offset's own digits move the window; settle them
        head = std::string(SHORTCUT_MAGIC) + vmx_fuzz::INPUT_NAME + "\n" + std::to_string(offset) + "\n" +
               std::to_string(sample.size()) + "\nfuzz\n";
        offset = head.size();
    }
    bytes b;
    append(&b, head);
    append(&b, sample);
    return b;
}

// An SZDD container of literals only: a flag byte of eight literals before every eight bytes.
bytes szdd(const bytes& sample) {
    bytes b = {0x53, 0x5A, 0x44, 0x44, 0x88, 0xF0, 0x27, 0x33, 'A', 0};
    const uint32_t n = (uint32_t)sample.size();
    for (int i = 0; i < 4; i++) b.push_back((uint8_t)(n >> (8 * i)));
    for (size_t i = 0; i < sample.size(); i += 8) {
        b.push_back(0xFF);
        b.insert(b.end(), sample.begin() + (ptrdiff_t)i, sample.begin() + (ptrdiff_t)std::min(i + 8, sample.size()));
    }
    return b;
}

// The shortcut texts an archive plug-in writes for the sample's members, pointed at "input.EXT", with the archive
// appended as that companion.
std::vector<bytes> archive_shortcuts(const vmx::plugin& p, const std::string& sample_path, const bytes& sample,
                                     const std::string& tmp) {
    std::vector<bytes> out;
    std::string dir = tmp + "/texts";
    mkdir(dir.c_str(), 0700);
    _callbackinfo cb{};
    cb.flags = CB_WRITE_SHORTCUTS;
    snprintf(cb.shortcut_tag, sizeof cb.shortcut_tag, "%s", p.info().short_name.c_str());
    p.exports().ExtractFiles(sample_path.c_str(), 0, (dir + "/").c_str(), &cb);
    std::string ext = extension(sample_path);
    if (ext.empty()) ext = ".ARC";
    std::string companion_name = std::string(vmx_fuzz::INPUT_NAME) + ext;
    for (const std::string& n : entries(dir)) {
        std::string path = dir + "/" + n;
        bytes text;
        if (out.size() < SHORTCUTS_PER_SAMPLE && is_file(path) && read_all(path, &text) &&
            text.size() > SHORTCUT_MAGIC_LENGTH && memcmp(text.data(), SHORTCUT_MAGIC, SHORTCUT_MAGIC_LENGTH) == 0) {
            // Line 2 names the sample; the fuzz input carries it as its companion instead.
            size_t start = SHORTCUT_MAGIC_LENGTH;
            size_t end = start;
            while (end < text.size() && text[end] != '\n') end++;
            bytes seed(text.begin(), text.begin() + (ptrdiff_t)start);
            append(&seed, companion_name);
            seed.insert(seed.end(), text.begin() + (ptrdiff_t)end, text.end());
            add_companion(&seed, ext, sample);
            out.push_back(seed);
        }
        unlink(path.c_str());
    }
    rmdir(dir.c_str());
    return out;
}

void copy_dir(const std::string& from, const std::string& to, const std::string& prefix) {
    for (const std::string& n : entries(from)) {
        bytes data;
        if (is_file(from + "/" + n) && read_all(from + "/" + n, &data)) write_all(to + "/" + prefix + n, data);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: vmx_fuzz_seeds SAMPLES_DIR HANDMADE_DIR PLUGIN_DIR OUT_DIR DELIVERABLE...\n");
        return 2;
    }
    const std::string samples = argv[1], handmade = argv[2], plugin_dir = argv[3], out_root = argv[4];
    char tmpl[] = "/tmp/vmx-fuzz-seeds-XXXXXX";
    if (!mkdtemp(tmpl)) {
        perror("mkdtemp");
        return 1;
    }
    const std::string tmp = tmpl;
    // The one configurable plug-in writes its key on load: into a private registry file.
    setenv("VEXILMORA_REGISTRY", (tmp + "/registry.reg").c_str(), 1);
    mkdir(out_root.c_str(), 0777);
    if (!is_dir(out_root)) {
        fprintf(stderr, "vmx_fuzz_seeds: cannot make %s\n", out_root.c_str());
        return 1;
    }

    // One sample of every plug-in, for plug-ins that have none of their own yet.
    std::vector<std::string> any_samples;
    for (const std::string& d : entries(samples)) {
        std::vector<std::string> files = entries(samples + "/" + d);
        if (!files.empty() && is_file(samples + "/" + d + "/" + files[0]))
            any_samples.push_back(samples + "/" + d + "/" + files[0]);
    }

    for (int i = 5; i < argc; i++) {
        const std::string name = argv[i];
        const std::string out = out_root + "/" + name;
        mkdir(out.c_str(), 0777);
        for (const std::string& n : entries(out)) unlink((out + "/" + n).c_str());

        std::string error;
        std::unique_ptr<vmx::plugin> p = vmx::plugin::load(plugin_dir + "/" + name + ".vmx", &error);
        if (!p) fprintf(stderr, "vmx_fuzz_seeds: %s: %s (no archive shortcuts)\n", name.c_str(), error.c_str());

        const std::string own = samples + "/" + name;
        std::vector<std::string> paths;
        for (const std::string& n : entries(own))
            if (is_file(own + "/" + n)) paths.push_back(own + "/" + n);
        if (paths.empty()) paths = any_samples;
        if (paths.size() > SAMPLES_PER_PLUGIN) paths.resize(SAMPLES_PER_PLUGIN);

        for (const std::string& path : paths) {
            bytes sample;
            if (!read_all(path, &sample) || sample.size() > MAX_SEED_SIZE) continue;
            const std::string file = path.substr(path.find_last_of('/') + 1);
            const std::string dir = path.substr(0, path.find_last_of('/'));
            write_all(out + "/" + file, sample);

            bytes bundle = sample;
            bool siblings = false;
            for (const std::string& n : entries(dir)) {
                bytes data;
                if (n != file && strcasecmp(stem(n).c_str(), stem(file).c_str()) == 0 && !extension(n).empty() &&
                    read_all(dir + "/" + n, &data)) {
                    add_companion(&bundle, extension(n), data);
                    siblings = true;
                }
            }
            if (siblings) write_all(out + "/" + file + ".with-companions", bundle);
            write_all(out + "/" + file + ".shortcut", self_shortcut(sample));
            write_all(out + "/" + file + ".szdd", szdd(sample));
            if (p && p->info().kind == vmx::plugin_kind::archive) {
                std::vector<bytes> texts = archive_shortcuts(*p, path, sample, tmp);
                for (size_t k = 0; k < texts.size(); k++)
                    write_all(out + "/" + file + ".member-" + std::to_string(k + 1) + ".shortcut", texts[k]);
            }
        }
        copy_dir(handmade + "/all", out, "handmade-");
        copy_dir(handmade + "/" + name, out, "handmade-");
    }
    unlink((tmp + "/registry.reg").c_str());
    rmdir(tmp.c_str());
    return 0;
}

// The fuzz driver: one input through one plug-in's exports as a host calls them, then the checks of what is left.
#include "driver.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "checked.h"
#include "shortcut.h"

// GCC says it by a macro, clang by a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define DRIVER_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRIVER_UNDER_ASAN 1
#endif
#endif
#ifdef DRIVER_UNDER_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace vmx_fuzz {

namespace {

// Output directories below the sandbox; everything beneath them belongs to the plug-in.
constexpr char OUT_PREFIX[] = "out-";
// The sandbox lies this many directories below the checked tree, so that any name climbing out of an output
// directory with fewer ".." parts still lands where the check sees it.
constexpr int SANDBOX_DEPTH = 8;
// A few members and shortcut texts per archive are enough to reach the per-member paths.
constexpr size_t MEMBERS_DRIVEN = 4;
// What the output directories' links lead to, beside the sandbox: a file whose bytes must stay and a directory
// that must stay empty.
constexpr char BAIT_FILE[] = "bait-file";
constexpr char BAIT_DIR[] = "bait-dir";
constexpr char BAIT_TEXT[] = "never written through a link\n";
// The host's own limit on shortcut readers calling themselves.
constexpr int MAX_READER_DEPTH = vmx::host::MAX_SHORTCUT_DEPTH;

// The host side of the callbacks. One driver runs an input at a time, and the callbacks find it here.
struct host_side {
    const vmx::plugin* plugin = nullptr;
    int progress_calls = 0;
    int cancel_at = 0;  // the progress call that answers "stop", 0 for none
    int reader_depth = 0;
    std::string* finding = nullptr;
};
host_side g_host;

void note(const std::string& what) {
    if (g_host.finding && g_host.finding->empty()) *g_host.finding = what;
}

int progress_callback(int, int, const _callbackinfo*) {
    g_host.progress_calls++;
    return g_host.cancel_at != 0 && g_host.progress_calls >= g_host.cancel_at ? 1 : 0;
}

int find_companion_callback(const char* wanted, char* found, const _callbackinfo*) {
    if (!wanted || !found) return 0;
    std::string path = vmx::host::find_companion_path(wanted);
    if (path.empty() || path.size() > 259) return 0;
    memcpy(found, path.c_str(), path.size() + 1);
    return 1;
}

// Hands the block over as the host does; a plug-in that answers ERR_OK without a usable block is a finding.
int shortcut_reader_callback(const char* archive, int offset, int size, const char*, const void* tail,
                             int tail_length, const _callbackinfo* cb, void** data, int* data_size) {
    if (!g_host.plugin || !g_host.plugin->exports().ExtractShortcut) return 0;
    if (!archive || !data || !data_size || tail_length < 0 || (tail_length > 0 && !tail)) return 0;
    if (g_host.reader_depth >= MAX_READER_DEPTH) return 0;
    BYTE* out = nullptr;
    int out_size = -1;
    g_host.reader_depth++;
    ERRCODE r = g_host.plugin->exports().ExtractShortcut(archive, offset, size, static_cast<const char*>(tail),
                                                         tail_length, const_cast<_callbackinfo*>(cb), &out,
                                                         &out_size);
    g_host.reader_depth--;
    if (r != ERR_OK) {
        if (out) note("ExtractShortcut wrote its output block on failure");
        return 0;
    }
    if (out_size < 0 || (out_size > 0 && !out) || (out && malloc_usable_size(out) < (size_t)out_size)) {
        note("ExtractShortcut answered ERR_OK with a block that does not hold its size");
        free(out);
        return 0;
    }
    if (!out) {
        out = static_cast<BYTE*>(malloc(1));
        if (!out) return 0;
    }
    *data = out;
    *data_size = out_size;
    return 1;
}

uint32_t fnv1a(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; i++) h = (h ^ data[i]) * 16777619u;
    return h;
}

bool write_file(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

bool read_file(const std::string& path, std::vector<uint8_t>* out) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    fclose(f);
    return true;
}

void remove_tree(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* d = opendir(path.c_str())) {
            std::vector<std::string> names;
            while (dirent* e = readdir(d))
                if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
            closedir(d);
            for (const std::string& n : names) remove_tree(path + "/" + n);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

std::vector<std::string> entries_of(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Regular files below dir, as paths relative to it.
void list_files(const std::string& dir, const std::string& prefix, std::vector<std::string>* out) {
    for (const std::string& n : entries_of(dir)) {
        std::string path = dir + "/" + n;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            list_files(path, prefix + n + "/", out);
        else if (S_ISREG(st.st_mode))
            out->push_back(prefix + n);
    }
}

// Open descriptors by number, with what they name.
std::vector<std::pair<int, std::string>> open_descriptors() {
    std::vector<std::pair<int, std::string>> fds;
    DIR* d = opendir("/proc/self/fd");
    if (!d) return fds;
    int own = dirfd(d);
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        int fd = atoi(e->d_name);
        if (fd == own) continue;
        char target[512] = {};
        std::string link = std::string("/proc/self/fd/") + e->d_name;
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        fds.emplace_back(fd, n > 0 ? std::string(target, (size_t)n) : std::string());
    }
    closedir(d);
    std::sort(fds.begin(), fds.end());
    return fds;
}

// The first mapping of a file under dir, or an empty string.
std::string mapping_under(const std::string& dir) {
    FILE* f = fopen("/proc/self/maps", "r");
    if (!f) return {};
    char line[4096];
    std::string found;
    while (fgets(line, sizeof line, f)) {
        const char* path = strchr(line, '/');
        if (path && strncmp(path, dir.c_str(), dir.size()) == 0 && path[dir.size()] == '/') {
            found = path;
            if (!found.empty() && found.back() == '\n') found.pop_back();
            break;
        }
    }
    fclose(f);
    return found;
}

int open_input(const std::string& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }

HANDLE as_handle(int fd) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd)); }

// The lines of a shortcut text, when bytes are one.
struct shortcut_text {
    std::string archive;
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string tail;
};

bool parse_shortcut(const std::vector<uint8_t>& bytes, shortcut_text* out) {
    if (bytes.size() <= SHORTCUT_MAGIC_LENGTH || memcmp(bytes.data(), SHORTCUT_MAGIC, SHORTCUT_MAGIC_LENGTH) != 0)
        return false;
    size_t pos = SHORTCUT_MAGIC_LENGTH;
    std::string lines[4];
    for (std::string& line : lines) {
        size_t end = pos;
        while (end < bytes.size() && bytes[end] != '\n') end++;
        if (end == bytes.size()) return false;
        line.assign(bytes.begin() + (ptrdiff_t)pos, bytes.begin() + (ptrdiff_t)end);
        pos = end + 1;
    }
    uint32_t numbers[2] = {};
    for (int i = 0; i < 2; i++)
        for (char c : lines[1 + i]) {
            if (c < '0' || c > '9') return false;
            numbers[i] = numbers[i] * 10u + (uint32_t)(c - '0');
        }
    out->archive = lines[0];
    out->offset = numbers[0];
    out->size = numbers[1];
    out->tail.assign(bytes.begin() + (ptrdiff_t)pos, bytes.end());
    return true;
}

bool safe_extension(const std::string& ext) {
    if (ext.size() < 2 || ext.size() > 16 || ext[0] != '.') return false;
    for (size_t i = 1; i < ext.size(); i++) {
        unsigned char c = (unsigned char)ext[i];
        if (!isalnum(c) && c != '_' && c != '.') return false;
    }
    return true;
}

}  // namespace

void split_input(const uint8_t* data, size_t size, std::vector<uint8_t>* main_file,
                 std::vector<companion>* companions) {
    const size_t mark_length = sizeof COMPANION_MARK - 1;
    auto find_mark = [&](size_t from) -> size_t {
        if (size < mark_length) return size;
        for (size_t i = from; i + mark_length <= size; i++)
            if (memcmp(data + i, COMPANION_MARK, mark_length) == 0) return i;
        return size;
    };
    size_t mark = find_mark(0);
    main_file->assign(data, data + mark);
    companions->clear();
    while (mark < size) {
        size_t ext_start = mark + mark_length;
        size_t ext_end = ext_start;
        while (ext_end < size && data[ext_end] != '\n') ext_end++;
        size_t body = ext_end < size ? ext_end + 1 : size;
        size_t next = find_mark(body);
        companion c;
        c.extension.assign(data + ext_start, data + ext_end);
        c.data.assign(data + body, data + next);
        companions->push_back(std::move(c));
        mark = next;
    }
}

std::unique_ptr<driver> driver::create(const std::string& plugin, const std::string& plugin_dir,
                                       std::string* error) {
    std::unique_ptr<driver> d(new driver());
    const char* tmp = getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vmx-fuzz-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        *error = "cannot make a temporary directory from " + templ;
        return nullptr;
    }
    d->base_ = buf.data();
    d->sandbox_ = d->base_;
    for (int i = 1; i <= SANDBOX_DEPTH; i++) {
        d->sandbox_ += "/" + std::to_string(i);
        mkdir(d->sandbox_.c_str(), 0700);
    }
    d->set_bait();
    // Plug-ins that keep a setting read (and one writes) the registry file: a private one, inside the checked tree.
    setenv("VEXILMORA_REGISTRY", (d->base_ + "/registry.reg").c_str(), 1);

    std::string path = plugin;
    if (plugin.find('/') == std::string::npos) path = plugin_dir + "/" + plugin + ".vmx";
    d->plugin_ = vmx::plugin::load(path, error);
    if (!d->plugin_) return nullptr;
    return d;
}

driver::~driver() {
    if (g_host.plugin == plugin_.get()) g_host = host_side{};
    remove_sandbox();
}

void driver::remove_sandbox() {
    if (!base_.empty()) remove_tree(base_);
}

void driver::set_bait() {
    const std::string folder = base_ + "/" + BAIT_DIR;
    remove_tree(folder);
    mkdir(folder.c_str(), 0700);
    write_file(base_ + "/" + BAIT_FILE, reinterpret_cast<const uint8_t*>(BAIT_TEXT), strlen(BAIT_TEXT));
}

std::string driver::fresh_dir() {
    std::string name = OUT_PREFIX + std::to_string(out_dirs_.size() + 1);
    out_dirs_.insert(name);
    std::string dir = sandbox_ + "/" + name;
    mkdir(dir.c_str(), 0700);
    // Links a host may find in a folder it extracts into: to a file and to a directory elsewhere, under names of
    // their own and, once the members' names are known, under one of those (its first directory part for a
    // name with one), with a hard link to the file under another. Nothing may be written through any of them.
    const std::string file = base_ + "/" + BAIT_FILE, folder = base_ + "/" + BAIT_DIR;
    symlink(file.c_str(), (dir + "/link-to-a-file").c_str());
    symlink(folder.c_str(), (dir + "/link-to-a-directory").c_str());
    if (!written_.empty()) {
        const std::string& name = written_[seed_ % written_.size()];
        const size_t slash = name.find('/');
        if (slash == std::string::npos)
            symlink(file.c_str(), (dir + "/" + name).c_str());
        else
            symlink(folder.c_str(), (dir + "/" + name.substr(0, slash)).c_str());
        const std::string& other = written_[(seed_ >> 8) % written_.size()];
        if (other != name && other.find('/') == std::string::npos) link(file.c_str(), (dir + "/" + other).c_str());
    }
    return dir + "/";
}

std::string driver::run(const uint8_t* data, size_t size) {
    finding_.clear();
    out_dirs_.clear();
    written_.clear();
    g_host = host_side{};
    g_host.plugin = plugin_.get();
    g_host.finding = &finding_;

    std::vector<uint8_t> bytes;
    std::vector<companion> companions;
    split_input(data, size, &bytes, &companions);
    seed_ = fnv1a(data, size);
    const std::string input = sandbox_ + "/" + INPUT_NAME;
    std::set<std::string> expected = {INPUT_NAME};
    write_file(input, bytes.data(), bytes.size());
    for (const companion& c : companions) {
        if (!safe_extension(c.extension)) continue;
        std::string name = INPUT_NAME + c.extension;
        if (write_file(sandbox_ + "/" + name, c.data.data(), c.data.size())) expected.insert(name);
    }

    const auto fds_before = open_descriptors();
    const int cwd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Shortcut texts in the input may name "input" and its companions relative to the sandbox.
    if (chdir(sandbox_.c_str()) != 0) return "cannot enter the sandbox " + sandbox_;
    switch (plugin_->info().kind) {
    case vmx::plugin_kind::picture: drive_picture(input, (uint32_t)bytes.size()); break;
    case vmx::plugin_kind::multi: drive_multi(input, (uint32_t)bytes.size()); break;
    case vmx::plugin_kind::archive: drive_archive(input, bytes); break;
    }
    if (fchdir(cwd) != 0) note("cannot return to the working directory");
    close(cwd);

    const auto fds_after = open_descriptors();
    if (fds_after != fds_before) {
        std::string left;
        for (const auto& fd : fds_after)
            if (std::find(fds_before.begin(), fds_before.end(), fd) == fds_before.end())
                left += " " + std::to_string(fd.first) + " (" + fd.second + ")";
        note(left.empty() ? "a descriptor of the host was closed" : "descriptors left open:" + left);
    }
    std::string mapped = mapping_under(base_);
    if (!mapped.empty()) note("a mapping left behind: " + mapped);

    // Nothing went through the links of the output directories.
    std::vector<uint8_t> bait;
    if (!read_file(base_ + "/" + BAIT_FILE, &bait) || std::string(bait.begin(), bait.end()) != BAIT_TEXT)
        note("a file written through a link in an output directory: " + base_ + "/" + BAIT_FILE);
    for (const std::string& n : entries_of(base_ + "/" + BAIT_DIR))
        note("a file written through a link in an output directory: " + base_ + "/" + BAIT_DIR + "/" + n);
    set_bait();

    // Everything the plug-in wrote must lie in an output directory; the rest of the tree is the driver's own.
    std::string level = base_;
    for (int i = 1; i <= SANDBOX_DEPTH; i++) {
        for (const std::string& n : entries_of(level)) {
            if (n == std::to_string(i) || (i == 1 && (n == "registry.reg" || n == BAIT_FILE || n == BAIT_DIR)))
                continue;
            note("a file written outside the output directory: " + level + "/" + n);
            remove_tree(level + "/" + n);
        }
        level += "/" + std::to_string(i);
    }
    for (const std::string& n : entries_of(sandbox_)) {
        if (!out_dirs_.count(n) && !expected.count(n))
            note("a file written outside the output directory: " + sandbox_ + "/" + n);
        remove_tree(sandbox_ + "/" + n);
    }
    g_host.finding = nullptr;
    return finding_;
}

uint64_t driver::check_picture(const _pixelinfo* info, const BYTE* bits, const char* what) {
    if (!info) {
        note(std::string(what) + " answered ERR_OK without a _pixelinfo");
        return 0;
    }
    if (malloc_usable_size(const_cast<_pixelinfo*>(info)) < sizeof(_pixelinfo)) {
        note(std::string(what) + " handed out a _pixelinfo block smaller than 1084 bytes");
        return 0;
    }
    const BITMAPINFOHEADER& h = info->header;
    const uint32_t depth = h.biBitCount;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24) {
        note(std::string(what) + " handed out a picture of " + std::to_string(depth) + " bits per pixel");
        return 0;
    }
    if (h.biWidth <= 0 || h.biHeight <= 0) return 0;
    const uint64_t stride = (((uint64_t)h.biWidth * depth + 7) / 8 + 3) & ~(uint64_t)3;
    const uint64_t need = stride * (uint64_t)h.biHeight;
    if (!bits || malloc_usable_size(const_cast<BYTE*>(bits)) < need) {
        note(std::string(what) + " handed out a pixel block smaller than its header says (" +
             std::to_string(h.biWidth) + " x " + std::to_string(h.biHeight) + " x " + std::to_string(depth) + ")");
        return need;
    }
#ifdef DRIVER_UNDER_ASAN
    // One look at the shadow says what reading every byte would: whether the whole block is addressable. A block
    // may be a gigabyte of a picture the data stopped filling early, and reading it through instrumented loads
    // took most of a 10-second limit on a loaded machine. The first bad byte, read, makes the sanitizer's own
    // report.
    if (const void* bad = __asan_region_is_poisoned(const_cast<BYTE*>(bits), need)) {
        volatile BYTE first_bad = *(const volatile BYTE*)bad;
        (void)first_bad;
    }
#endif
    // Without the sanitizer a read of the block could fail only where its size, checked above, falls short; reading
    // gigabytes of untouched pages (minutes on a loaded machine) would show nothing more.
    return need;
}

// The host's record with the driver's callbacks, and the check run as hosts call it: with the record, without
// one, and at an offset at the end of the file.
static void check_as_hosts_do(const vmx::plugin_exports& e, const std::string& input, uint32_t input_size,
                              _callbackinfo* cb) {
    cb->progress = &progress_callback;
    cb->find_companion = &find_companion_callback;
    cb->shortcut_reader = &shortcut_reader_callback;
    int fd = open_input(input);
    e.IsSupported(input.c_str(), as_handle(fd), 0, cb);
    close(fd);
    fd = open_input(input);
    e.IsSupported(input.c_str(), as_handle(fd), 0, nullptr);
    close(fd);
    fd = open_input(input);
    e.IsSupported(input.c_str(), as_handle(fd), (int)input_size, cb);
    close(fd);
}

void driver::drive_picture(const std::string& input, uint32_t input_size) {
    const vmx::plugin_exports& e = plugin_->exports();
    _callbackinfo cb{};
    check_as_hosts_do(e, input, input_size, &cb);

    // The decode runs whatever the check said, and once more cancelled part-way when it reported progress.
    int calls = 0;
    for (int pass = 0; pass < 2; pass++) {
        g_host.progress_calls = 0;
        g_host.cancel_at = pass == 0 ? 0 : 1 + (int)(seed_ % (unsigned)calls);
        _pixelinfo* info = nullptr;
        BYTE* bits = nullptr;
        int fd = open_input(input);
        ERRCODE r = e.GetPicture(input.c_str(), as_handle(fd), 0, &info, &bits, &cb);
        close(fd);
        calls = g_host.progress_calls;
        g_host.cancel_at = 0;
        if (r == ERR_OK) {
            check_picture(info, bits, "GetPicture");
            free(info);
            free(bits);
        } else if (info || bits) {
            note("GetPicture wrote its outputs on failure (" + vmx::errcode_name(r) + ")");
        }
        if (r != ERR_OK || calls == 0) break;
    }
}

void driver::drive_multi(const std::string& input, uint32_t input_size) {
    const vmx::plugin_exports& e = plugin_->exports();
    _callbackinfo cb{};
    check_as_hosts_do(e, input, input_size, &cb);

    int calls = 0;
    for (int pass = 0; pass < 2; pass++) {
        g_host.progress_calls = 0;
        g_host.cancel_at = pass == 0 ? 0 : 1 + (int)(seed_ % (unsigned)calls);
        int count = -1;
        _pixelinfo** infos = nullptr;
        BYTE** bits = nullptr;
        int fd = open_input(input);
        ERRCODE r = e.GetMultiPicture(input.c_str(), as_handle(fd), 0, &count, &infos, &bits, &cb);
        close(fd);
        calls = g_host.progress_calls;
        g_host.cancel_at = 0;
        if (r == ERR_OK) {
            if (count < 0 || (count > 0 && (!infos || !bits))) {
                note("GetMultiPicture answered ERR_OK with " + std::to_string(count) + " pictures and no arrays");
                return;
            }
            if (count > 0 && (malloc_usable_size(infos) < (size_t)count * sizeof(void*) ||
                              malloc_usable_size(bits) < (size_t)count * sizeof(void*))) {
                note("GetMultiPicture handed out arrays shorter than its count");
                return;
            }
            // The pictures of one file together stay within the frame's total, as each stays within a block.
            uint64_t total = 0;
            for (int i = 0; i < count; i++) {
                total += check_picture(infos[i], bits[i], "GetMultiPicture");
                free(infos[i]);
                free(bits[i]);
            }
            if (total > MAX_PICTURE_TOTAL)
                note("GetMultiPicture handed out " + std::to_string(total) + " bytes of pictures, past its total of " +
                     std::to_string(MAX_PICTURE_TOTAL));
            free(infos);
            free(bits);
        } else if (count != -1 || infos || bits) {
            note("GetMultiPicture wrote its outputs on failure (" + vmx::errcode_name(r) + ")");
        }
        if (r != ERR_OK || calls == 0) break;
    }
}

void driver::extract_shortcut(const std::string& archive, uint32_t offset, uint32_t size, const std::string& tail) {
    // The tail in a block of exactly its length, so that reading past it is seen.
    std::unique_ptr<char[]> block(new char[tail.size() + (tail.empty() ? 1 : 0)]);
    memcpy(block.get(), tail.data(), tail.size());
    _callbackinfo cb{};
    cb.progress = &progress_callback;
    cb.find_companion = &find_companion_callback;
    cb.shortcut_reader = &shortcut_reader_callback;
    BYTE* out = nullptr;
    int out_size = -1;
    ERRCODE r = plugin_->exports().ExtractShortcut(archive.c_str(), (int)offset, (int)size, block.get(),
                                                   (int)tail.size(), &cb, &out, &out_size);
    if (r != ERR_OK) {
        if (out) note("ExtractShortcut wrote its output block on failure (" + vmx::errcode_name(r) + ")");
        return;
    }
    if (out_size < 0 || (out_size > 0 && (!out || malloc_usable_size(out) < (size_t)out_size))) {
        note("ExtractShortcut answered ERR_OK with a block that does not hold its size");
    } else {
        volatile uint8_t sum = 0;
        for (int i = 0; i < out_size; i++) sum = (uint8_t)(sum + out[i]);
        (void)sum;
    }
    free(out);
}

void driver::drive_shortcut_text(const std::vector<uint8_t>& bytes) {
    shortcut_text t;
    if (!plugin_->exports().ExtractShortcut || !parse_shortcut(bytes, &t)) return;
    extract_shortcut(t.archive, t.offset, t.size, t.tail);
}

void driver::drive_written_shortcut(const std::string& text_path, uint32_t seed) {
    const vmx::plugin_exports& e = plugin_->exports();
    _callbackinfo cb{};
    cb.progress = &progress_callback;
    cb.find_companion = &find_companion_callback;
    cb.shortcut_reader = &shortcut_reader_callback;
    snprintf(cb.shortcut_tag, sizeof cb.shortcut_tag, "%s", plugin_->info().short_name.c_str());

    // The archive plug-in itself reads the text back; with a tail that goes through ExtractShortcut.
    int fd = open_input(text_path);
    e.IsSupported(text_path.c_str(), as_handle(fd), 0, &cb);
    close(fd);

    std::vector<uint8_t> bytes;
    shortcut_text t;
    if (!e.ExtractShortcut || !read_file(text_path, &bytes) || !parse_shortcut(bytes, &t)) return;
    extract_shortcut(t.archive, t.offset, t.size, t.tail);
    if (t.tail.empty()) return;
    // Tails the host was never given: cut short, one byte changed, and naming a shifted window.
    std::string cut = t.tail.substr(0, seed % t.tail.size());
    extract_shortcut(t.archive, t.offset, t.size, cut);
    std::string changed = t.tail;
    changed[(seed >> 8) % changed.size()] = (char)(seed >> 16);
    extract_shortcut(t.archive, t.offset, t.size, changed);
    extract_shortcut(t.archive, t.offset + (seed >> 24) % 16, t.size + (seed & 7), t.tail);
}

void driver::drive_archive(const std::string& input, const std::vector<uint8_t>& bytes) {
    const vmx::plugin_exports& e = plugin_->exports();
    const uint32_t seed = seed_;
    _callbackinfo cb{};
    cb.progress = &progress_callback;
    cb.find_companion = &find_companion_callback;
    cb.shortcut_reader = &shortcut_reader_callback;
    snprintf(cb.shortcut_tag, sizeof cb.shortcut_tag, "%s", plugin_->info().short_name.c_str());

    int fd = open_input(input);
    e.IsSupported(input.c_str(), as_handle(fd), 0, &cb);
    close(fd);
    fd = open_input(input);
    e.IsSupported(input.c_str(), as_handle(fd), 0, nullptr);
    close(fd);
    fd = open_input(input);
    e.IsSupported(input.c_str(), as_handle(fd), (int)bytes.size(), &cb);
    close(fd);
    drive_shortcut_text(bytes);

    // Members as data, then one by one by the names they were written under.
    std::string dir = fresh_dir();
    g_host.progress_calls = 0;
    ERRCODE r = e.ExtractFiles(input.c_str(), 0, dir.c_str(), &cb);
    const int calls = g_host.progress_calls;
    std::vector<std::string> names;
    list_files(dir.substr(0, dir.size() - 1), "", &names);
    written_ = names;
    if (!names.empty()) {
        std::string one = fresh_dir();
        for (size_t i = 0; i < names.size() && i < MEMBERS_DRIVEN; i++)
            e.ExtractOneFile(input.c_str(), 0, one.c_str(), names[i].c_str(), &cb);
    }
    // Cancelled part-way.
    if (r == ERR_OK && calls > 0) {
        std::string cancelled = fresh_dir();
        g_host.progress_calls = 0;
        g_host.cancel_at = 1 + (int)(seed % (unsigned)calls);
        e.ExtractFiles(input.c_str(), 0, cancelled.c_str(), &cb);
        g_host.cancel_at = 0;
    }

    // Members as shortcut texts, each read back and decoded through the plug-in's own ExtractShortcut.
    cb.flags = CB_WRITE_SHORTCUTS;
    std::string texts = fresh_dir();
    e.ExtractFiles(input.c_str(), 0, texts.c_str(), &cb);
    std::vector<std::string> text_names;
    list_files(texts.substr(0, texts.size() - 1), "", &text_names);
    if (!text_names.empty()) {
        std::string one = fresh_dir();
        e.ExtractOneFile(input.c_str(), 0, one.c_str(), text_names[0].c_str(), &cb);
    }
    for (size_t i = 0; i < text_names.size() && i < MEMBERS_DRIVEN; i++)
        drive_written_shortcut(texts + text_names[i], seed + (uint32_t)i * 0x9E3779B9u);
}

}  // namespace vmx_fuzz

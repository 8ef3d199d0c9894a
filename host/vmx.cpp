// vmx: the command-line reference host (list plug-ins, identify, decode to PNG, extract, configure).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "portable.h"
#include "vmxhost.h"

// The build's plug-in directory, the default (plugin_dir.cpp).
extern const char vmx_default_plugin_dir[];

#if defined(_WIN32)
#define VMX_PATH_LIST_SEPARATOR_TEXT "';'"
#else
#define VMX_PATH_LIST_SEPARATOR_TEXT "':'"
#endif

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

const char* const MAIN_HELP_HEAD =
    "usage: vmx COMMAND [OPTIONS] ...\n"
    "\n"
    "Commands:\n"
    "  plugins                 list every plug-in with its kind, short name and file patterns\n"
    "  identify FILE           list the plug-ins that read FILE\n"
    "  decode FILE             write the picture(s) of FILE as PNG\n"
    "  extract ARCHIVE         write the members of ARCHIVE as files\n"
    "  configure PLUGIN        run a plug-in's settings dialog headless\n"
    "  batch LIST              run many commands in one process, each plug-in loaded once\n"
    "\n"
    "Options of every command:\n"
    "  --plugins DIR           look for plug-ins (*.vmx) in DIR (may be given more than once); default:\n"
    "                          the directories in $VEXILMORA_PLUGINS (separated by " VMX_PATH_LIST_SEPARATOR_TEXT "), else\n"
    "                          ";
const char* const MAIN_HELP_TAIL =
    "\n"
    "  --help                  show the help of the command\n"
    "\n"
    "Exit status: 0 success, 1 failure, 2 wrong usage. 'vmx COMMAND --help' tells more.\n";

std::string main_help() { return std::string(MAIN_HELP_HEAD) + vmx_default_plugin_dir + MAIN_HELP_TAIL; }

const char* const PLUGINS_HELP =
    "usage: vmx plugins [--info] [--plugins DIR]\n"
    "\n"
    "Lists every plug-in found: file name, kind (DEC5 picture, ARC5 archive, MDC3 multi-picture), short name\n"
    "and file patterns. Plug-ins that cannot be loaded are reported on stderr and make the exit status 1.\n"
    "  --info           list each file name with the whole information string the plug-in answers instead\n";

const char* const IDENTIFY_HELP =
    "usage: vmx identify FILE [--plugins DIR]\n"
    "\n"
    "Asks every plug-in whether it reads FILE (IsSupported) and lists those that answer yes, the ones whose\n"
    "file patterns match FILE's name first. Exit status 1 when none reads it.\n";

const char* const DECODE_HELP =
    "usage: vmx decode FILE [-o OUT.png] [--raw] [--plugin NAME] [--plugins DIR]\n"
    "\n"
    "Decodes FILE with the first picture or multi-picture plug-in that reads it (those whose patterns match\n"
    "first) and writes PNG in the form nearest to the picture: a palette PNG for a 1-, 4- or 8-bit picture (its\n"
    "transparent index, if any, marked transparent), RGB for a 24-bit one, RGBA when that has a transparent\n"
    "colour (alpha 0 there).\n"
    "  -o OUT.png       output file; a multi-picture file gives OUT-1.png, OUT-2.png, ...\n"
    "                   default: FILE's name with \".png\" appended, in the current directory\n"
    "                   (PIC.TCG -> ./PIC.TCG.png; SHEET.C24 -> ./SHEET.C24-1.png, ...)\n"
    "  --raw            write each picture as the plug-in handed it out instead of PNG: its 1084-byte\n"
    "                   _pixelinfo record, then its pixel block (bottom-up rows padded to 4 bytes);\n"
    "                   \".raw\" takes the place of \".png\" in the names above\n"
    "  --plugin NAME    use this plug-in (file name without .vmx, or short name) without asking it first\n";

const char* const EXTRACT_HELP =
    "usage: vmx extract ARCHIVE [-d DIR] [--member NAME]... [--shortcuts] [--plugin NAME] [--plugins DIR]\n"
    "\n"
    "Writes the members of ARCHIVE with the first archive plug-in that reads it, and lists each file written\n"
    "with its size.\n"
    "  -d DIR           output directory, created when missing; default: the current directory\n"
    "  --member NAME    write only this member (as the plug-in names it); may be given more than once\n"
    "  --shortcuts      write a shortcut text per member instead of its data; any plug-in reads such a\n"
    "                   text as the member itself\n"
    "  --plugin NAME    use this plug-in (file name without .vmx, or short name) without asking it first\n";

const char* const CONFIGURE_HELP =
    "usage: vmx configure PLUGIN [--click ID]... [--plugins DIR]\n"
    "\n"
    "Runs the plug-in's settings dialog without a window: after the dialog starts, each --click ID is sent as\n"
    "a click on control ID, in order (1 is OK, 2 is Cancel). Without a click that ends the dialog it is\n"
    "closed as by its close box, which keeps the old setting. Prints the controls checked when the dialog\n"
    "started, which show the stored setting.\n";

const char* const BATCH_HELP =
    "usage: vmx batch LIST\n"
    "\n"
    "Runs the commands listed in the file LIST in this one process, each plug-in loaded once for all of them:\n"
    "under an emulator every process and every plug-in load is slow, and a test that compares many commands\n"
    "pays for them once. Each line holds tab-separated fields: an output prefix P, then a command and its\n"
    "arguments as they would follow 'vmx'. The command's standard output goes to P.out, its standard error to\n"
    "P.err, and its exit status to P.status, which is written last. Exit status 1 when LIST cannot be read or\n"
    "an output cannot be created (the commands after it are not run).\n";

// The clicks for the headless settings dialog, set by the configure command, and the buttons the dialog had
// checked when it started (its stored setting), which the driver asks the layer for.
std::vector<int> g_dialog_clicks;
std::vector<long long> g_checked_at_start;

bool g_draw_progress = false;

// One session per list of plug-in directories. A single command uses one; `batch` keeps them for all of its
// commands, each starting with the record and observer the session had when it was made.
struct kept_session {
    std::unique_ptr<vmx::host> h;
    _callbackinfo cb_at_start{};
};
std::map<std::vector<std::string>, kept_session> g_sessions;

vmx::host& session(const std::vector<std::string>& dirs) {
    kept_session& k = g_sessions[dirs];
    if (!k.h) {
        k.h = std::make_unique<vmx::host>(dirs);
        k.cb_at_start = *k.h->cb();
    }
    *k.h->cb() = k.cb_at_start;
    k.h->progress_observer = nullptr;
    return *k.h;
}

void draw_progress(int done, int total) {
    if (total <= 0) return;
    if (done < 0) done = 0;
    if (done > total) done = total;
    const int width = 40;
    const int filled = (int)((long long)done * width / total);
    std::string bar(filled, '#');
    bar.append(width - filled, ' ');
    fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), (int)((long long)done * 100 / total));
    if (done == total) fputs("\r\033[K", stderr);
    fflush(stderr);
}

void report(const std::string& command, int code, const std::string& subject) {
    fprintf(stderr, "vmx %s: %s: %s (%s)\n", command.c_str(), vmx::errcode_name(code).c_str(),
            vmx::errcode_sentence(code), subject.c_str());
}

// A plug-in's failure on file, reported with what it was doing (subject). The host opened the file itself, and
// handed the plug-in a path it opens, so an ERR_OPEN from a path or folder longer than the host can hand back is
// about the file a plug-in reads beside it (a directory, a palette, tiles): the plug-in refused for the path's
// length, and the message says so.
void report_failure(const std::string& command, int code, const std::string& subject, const std::string& file) {
    std::string why = subject;
    const std::string handed = vmx::sys::absolute_path(file);
    const size_t separator = vmx::sys::last_path_separator(handed);
    const size_t folder = separator == std::string::npos ? 0 : separator + 1;
    if (code == ERR_OPEN && (handed.size() > vmx::LONGEST_HANDED_PATH || folder > vmx::LONGEST_SPLIT_FOLDER))
        why += ": the path is too long: a plug-in that reads a file beside this one is handed at most " +
               std::to_string(vmx::LONGEST_HANDED_PATH) + " bytes of its path, " +
               std::to_string(vmx::LONGEST_SPLIT_FOLDER) + " of them its folder";
    report(command, code, why);
}

int usage_error(const std::string& command, const std::string& message, const char* help) {
    fprintf(stderr, "vmx %s: %s\n\n%s", command.c_str(), message.c_str(), help);
    return EXIT_USAGE;
}

// A plug-in name that names none is wrong usage, like an unknown option; the help would not list the names.
int unknown_plugin(const std::string& command, const std::string& name) {
    fprintf(stderr, "vmx %s: no plug-in is named '%s' ('vmx plugins' lists them)\n", command.c_str(), name.c_str());
    return EXIT_USAGE;
}

const char* kind_label(vmx::plugin_kind kind) {
    switch (kind) {
    case vmx::plugin_kind::picture: return "a picture";
    case vmx::plugin_kind::archive: return "an archive";
    case vmx::plugin_kind::multi: return "a multi-picture";
    }
    return "?";
}

std::string join(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); i++) out += (i ? sep : "") + parts[i];
    return out;
}

std::string file_name_of(const std::string& path) {
    size_t sep = vmx::sys::last_path_separator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// Options shared by the commands, and the positional arguments left over.
struct arguments {
    std::vector<std::string> plugin_dirs;
    std::vector<std::string> positional;
    std::string output;
    std::string out_dir;
    std::string plugin;
    std::vector<std::string> members;
    std::vector<int> clicks;
    bool shortcuts = false;
    bool raw = false;
    bool info = false;
    bool help = false;
};

// Parses argv[first..]; the options a command does not take are refused. Empty string: fine.
std::string parse_arguments(int argc, char** argv, int first, const std::string& allowed, arguments* a) {
    auto takes = [&](const std::string& opt) { return (" " + allowed + " ").find(" " + opt + " ") != std::string::npos; };
    for (int i = first; i < argc; i++) {
        std::string arg = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            a->help = true;
        } else if (arg == "--plugins") {
            std::string dir;
            if (!value(&dir)) return "--plugins needs a directory";
            a->plugin_dirs.push_back(dir);
        } else if (arg == "-o" && takes(arg)) {
            if (!value(&a->output)) return "-o needs a file name";
        } else if (arg == "-d" && takes(arg)) {
            if (!value(&a->out_dir)) return "-d needs a directory";
        } else if (arg == "--plugin" && takes(arg)) {
            if (!value(&a->plugin)) return "--plugin needs a plug-in name";
        } else if (arg == "--member" && takes(arg)) {
            std::string member;
            if (!value(&member)) return "--member needs a member name";
            a->members.push_back(member);
        } else if (arg == "--shortcuts" && takes(arg)) {
            a->shortcuts = true;
        } else if (arg == "--raw" && takes(arg)) {
            a->raw = true;
        } else if (arg == "--info" && takes(arg)) {
            a->info = true;
        } else if (arg == "--click" && takes(arg)) {
            std::string id;
            if (!value(&id)) return "--click needs a control id";
            char* end = nullptr;
            errno = 0;
            long v = strtol(id.c_str(), &end, 10);
            if (id.empty() || *end != '\0' || errno != 0 || v < 0 || v > 0xFFFF)
                return "--click needs a control id from 0 to 65535, not '" + id + "'";
            a->clicks.push_back((int)v);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option " + arg;
        } else {
            a->positional.push_back(arg);
        }
    }
    return "";
}

std::vector<std::string> plugin_directories(const arguments& a) {
    if (!a.plugin_dirs.empty()) return a.plugin_dirs;
    const char* env = getenv("VEXILMORA_PLUGINS");
    std::vector<std::string> dirs;
    if (env && *env) {
        std::string s = env;
        size_t start = 0;
        for (;;) {
            size_t end = s.find(vmx::sys::PATH_LIST_SEPARATOR, start);
            std::string dir = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!dir.empty()) dirs.push_back(dir);
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    if (dirs.empty()) dirs.push_back(vmx_default_plugin_dir);
    return dirs;
}

// Says which plug-in directory is missing or holds no plug-in; false when no directory holds one, after saying
// so: without this, every file would seem to be in no format.
bool plugins_found(const std::string& command, vmx::host& h, const std::vector<std::string>& dirs) {
    const std::vector<vmx::plugin_file>& all = h.catalogue();
    for (const std::string& dir : dirs) {
        // The catalogue has listed every directory already; only one that gave nothing is looked at again.
        const std::string prefix = vmx::sys::ends_with_path_separator(dir) ? dir : dir + "/";
        bool gave = false;
        for (const vmx::plugin_file& f : all) gave = gave || f.path.compare(0, prefix.size(), prefix) == 0;
        if (gave) continue;
        std::vector<std::string> names;
        const char* problem = "holds no plug-in (*.vmx)";
        vmx::sys::file_state state;
        if (!vmx::sys::get_file_state(dir, &state))
            problem = "does not exist";
        else if (!state.directory)
            problem = "is not a directory";
        else if (!vmx::sys::list_directory(dir, &names))
            problem = "cannot be read";
        fprintf(stderr, "vmx %s: the plug-in directory %s %s\n", command.c_str(), dir.c_str(), problem);
    }
    if (!all.empty()) return true;
    fprintf(stderr, "vmx %s: no plug-ins found; name their directory with --plugins DIR or $VEXILMORA_PLUGINS\n",
            command.c_str());
    return false;
}

// Reports why FILE cannot be given to a plug-in: it cannot be opened as a regular file (as the system says), or
// it is empty, which no format is.
bool usable_input(const std::string& command, const std::string& file) {
    std::string why;
    HANDLE h = vmx::sys::open_input(file, &why);
    if (h == INVALID_HANDLE_VALUE) {
        report(command, ERR_OPEN, file + ": " + why);
        return false;
    }
    uint64_t size = 0;
    const bool empty = vmx::sys::input_size(h, &size) && size == 0;
    vmx::sys::close_input(h);
    if (empty) {
        report(command, ERR_NOT_SUPPORTED, file + " is empty");
        return false;
    }
    return true;
}

void attach_progress(vmx::host& h) {
    if (!g_draw_progress) return;
    h.progress_observer = [](int done, int total) {
        draw_progress(done, total);
        return 0;
    };
}

// Which kinds of plug-in a command asks.
enum class wanted { pictures, archives, all };

bool is_wanted(vmx::plugin_kind kind, wanted w) {
    if (w == wanted::all) return true;
    return (kind == vmx::plugin_kind::archive) == (w == wanted::archives);
}

// The plug-in files of the wanted kinds, those whose patterns match the file first, each group in file order.
std::vector<const vmx::plugin_file*> candidates(vmx::host& h, const std::string& file, wanted w) {
    std::vector<const vmx::plugin_file*> matching, others;
    for (const vmx::plugin_file& f : h.catalogue()) {
        if (!f.known || !is_wanted(f.info.kind, w)) continue;
        (vmx::patterns_match(f.info.patterns, file) ? matching : others).push_back(&f);
    }
    matching.insert(matching.end(), others.begin(), others.end());
    return matching;
}

// Whether a plug-in's answer r (not ERR_OK) on file says more than "no plug-in reads it": the plug-in knows the
// format but finds the file broken. An ERR_OPEN from a plug-in whose patterns do not claim the file's name does
// not: the host opened the file itself, so the plug-in failed to open the file it looks for beside inputs of its
// own kind (from a path too long to hand that one back), and this file is not known to be one.
bool tells(const vmx::plugin& p, ERRCODE r, const std::string& file) {
    return r != ERR_NOT_SUPPORTED && (r != ERR_OPEN || vmx::patterns_match(p.info().patterns, file));
}

// The first candidate that reads the file; each is loaded only when its turn comes. A plug-in that knows the
// format but finds it broken is kept in *teller with its answer.
vmx::plugin* first_reader(vmx::host& h, const std::string& file, wanted w, vmx::plugin** teller, ERRCODE* told) {
    for (const vmx::plugin_file* f : candidates(h, file, w)) {
        std::string error;
        vmx::plugin* p = h.load(f->path, &error);
        if (!p) continue;
        ERRCODE r = p->is_supported(file, 0, h.cb());
        if (r == ERR_OK) return p;
        if (teller && !*teller && tells(*p, r, file)) {
            *teller = p;
            *told = r;
        }
    }
    return nullptr;
}

// The forced plug-in, or the first candidate that reads the file. Null with the exit status in *status after
// reporting why.
vmx::plugin* choose_plugin(vmx::host& h, const std::string& command, const arguments& a, const std::string& file,
                           wanted w, int* status) {
    *status = EXIT_FAILED;
    if (!a.plugin.empty()) {
        vmx::plugin* p = h.find(a.plugin);
        if (!p) {
            *status = unknown_plugin(command, a.plugin);
            return nullptr;
        }
        if (!is_wanted(p->info().kind, w)) {
            report(command, ERR_NOT_SUPPORTED, p->name() + " is " + kind_label(p->info().kind) + " plug-in");
            return nullptr;
        }
        return p;
    }
    // A plug-in that knows the format but finds it broken says more than "no plug-in reads it".
    vmx::plugin* teller = nullptr;
    ERRCODE told = ERR_NOT_SUPPORTED;
    if (vmx::plugin* p = first_reader(h, file, w, &teller, &told)) return p;
    if (teller) {
        report_failure(command, told, teller->name() + " on " + file, file);
        return nullptr;
    }
    // A file of the other family: point to the command that reads it.
    const wanted other = w == wanted::archives ? wanted::pictures : wanted::archives;
    if (vmx::plugin* p = w == wanted::all ? nullptr : first_reader(h, file, other, nullptr, nullptr)) {
        report(command, ERR_NOT_SUPPORTED,
               file + " is " + kind_label(p->info().kind) + " that " + p->name() + " reads; try 'vmx " +
                   (other == wanted::archives ? "extract " : "decode ") + file + "'");
        return nullptr;
    }
    report(command, ERR_NOT_SUPPORTED, "no plug-in reads " + file);
    return nullptr;
}

// Every file below dir, by path relative to it, with its state; symbolic links are not followed.
void list_tree(const std::string& dir, const std::string& relative, int depth,
               std::map<std::string, vmx::sys::file_state>* out) {
    std::vector<std::string> names;
    if (depth > 64 || !vmx::sys::list_directory(dir, &names)) return;
    for (const std::string& name : names) {
        const std::string path = dir + "/" + name, rel = relative.empty() ? name : relative + "/" + name;
        vmx::sys::file_state state;
        if (!vmx::sys::get_file_state(path, &state)) continue;
        if (state.directory)
            list_tree(path, rel, depth + 1, out);
        else
            (*out)[rel] = state;
    }
}

// One line for each file that is new or changed below dir since `before`.
void print_written(const std::string& dir, const std::map<std::string, vmx::sys::file_state>& before) {
    std::map<std::string, vmx::sys::file_state> after;
    list_tree(dir, "", 0, &after);
    for (const auto& [rel, state] : after) {
        auto it = before.find(rel);
        if (it != before.end() && it->second == state) continue;
        const std::string shown =
            dir == "." ? rel : dir + (vmx::sys::ends_with_path_separator(dir) ? "" : "/") + rel;
        printf("%s: %llu bytes\n", shown.c_str(), (unsigned long long)state.size);
    }
}

bool make_directories(const std::string& dir, std::string* error) {
    std::string path;
    size_t start = 0;
    while (start <= dir.size()) {
        size_t end = vmx::sys::next_path_separator(dir, start);
        if (end == std::string::npos) end = dir.size();
        path = dir.substr(0, end);
        if (!path.empty() && !vmx::sys::make_directory(path, error)) return false;
        start = end + 1;
    }
    if (!vmx::sys::is_directory(dir)) {
        *error = dir + ": not a directory";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Commands

int cmd_plugins(int argc, char** argv) {
    arguments a;
    std::string bad = parse_arguments(argc, argv, 2, "--info", &a);
    if (a.help) return fputs(PLUGINS_HELP, stdout), EXIT_OK;
    if (!bad.empty()) return usage_error("plugins", bad, PLUGINS_HELP);
    if (!a.positional.empty()) return usage_error("plugins", "takes no file", PLUGINS_HELP);

    vmx::host& h = session(plugin_directories(a));
    if (!plugins_found("plugins", h, plugin_directories(a))) return EXIT_FAILED;
    std::vector<std::string> errors;
    std::vector<vmx::plugin*> all = h.load_all(&errors);
    for (vmx::plugin* p : all) {
        if (a.info)
            printf("%s %s\n", p->name().c_str(), p->info().text.c_str());
        else
            printf("%-22s %s  %-14s %s\n", p->name().c_str(), p->info().kind_name.c_str(),
                   p->info().short_name.c_str(), join(p->info().patterns, ";").c_str());
    }
    for (const std::string& e : errors) report("plugins", ERR_OPEN, "cannot load " + e);
    return errors.empty() ? EXIT_OK : EXIT_FAILED;
}

int cmd_identify(int argc, char** argv) {
    arguments a;
    std::string bad = parse_arguments(argc, argv, 2, "", &a);
    if (a.help) return fputs(IDENTIFY_HELP, stdout), EXIT_OK;
    if (!bad.empty()) return usage_error("identify", bad, IDENTIFY_HELP);
    if (a.positional.size() != 1) return usage_error("identify", "needs exactly one FILE", IDENTIFY_HELP);
    const std::string& file = a.positional[0];
    vmx::host& h = session(plugin_directories(a));
    if (!plugins_found("identify", h, plugin_directories(a)) || !usable_input("identify", file)) return EXIT_FAILED;
    attach_progress(h);
    int found = 0;
    // As decode and extract do, a plug-in that knows the format but finds it broken says more than "no plug-in
    // reads it".
    vmx::plugin* teller = nullptr;
    ERRCODE told = ERR_NOT_SUPPORTED;
    for (const vmx::plugin_file* f : candidates(h, file, wanted::all)) {
        std::string error;
        vmx::plugin* p = h.load(f->path, &error);
        const ERRCODE r = p ? p->is_supported(file, 0, h.cb()) : ERR_NOT_SUPPORTED;
        if (r != ERR_OK && !teller && tells(*p, r, file)) {
            teller = p;
            told = r;
        }
        if (r != ERR_OK) continue;
        found++;
        printf("%-22s %s  %-14s %s\n", p->name().c_str(), p->info().kind_name.c_str(), p->info().short_name.c_str(),
               vmx::patterns_match(p->info().patterns, file) ? "(pattern matches)" : "(by content)");
    }
    if (found == 0 && teller) {
        report_failure("identify", told, teller->name() + " on " + file, file);
        return EXIT_FAILED;
    }
    if (found == 0) {
        report("identify", ERR_NOT_SUPPORTED, "no plug-in reads " + file);
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

bool write_picture(const vmx::picture& pic, const std::string& path, bool raw) {
    std::string error;
    if (!pic.info() || !vmx::check_picture(*pic.info(), pic.bits(), vmx::handed_out_size(pic.bits()), &error)) {
        report("decode", ERR_INTERNAL,
               "the plug-in's picture cannot be written: " + (pic.info() ? error : "it has no header"));
        return false;
    }
    if (!(raw ? vmx::write_raw(path, pic, &error) : vmx::write_png(path, pic, &error))) {
        report("decode", ERR_WRITE, error);
        return false;
    }
    const _pixelinfo* info = pic.info();
    printf("%s: %dx%d, %d bits per pixel%s", path.c_str(), (int)info->header.biWidth, (int)info->header.biHeight,
           (int)info->header.biBitCount, info->transparent[3] == 0 ? ", transparent colour kept" : "");
    if (info->left != 0 || info->top != 0) printf(", at %d,%d", (int)info->left, (int)info->top);
    printf("\n");
    return true;
}

int cmd_decode(int argc, char** argv) {
    arguments a;
    std::string bad = parse_arguments(argc, argv, 2, "-o --raw --plugin", &a);
    if (a.help) return fputs(DECODE_HELP, stdout), EXIT_OK;
    if (!bad.empty()) return usage_error("decode", bad, DECODE_HELP);
    if (a.positional.size() != 1) return usage_error("decode", "needs exactly one FILE", DECODE_HELP);
    const std::string& file = a.positional[0];
    vmx::host& h = session(plugin_directories(a));
    if (!plugins_found("decode", h, plugin_directories(a)) || !usable_input("decode", file)) return EXIT_FAILED;
    attach_progress(h);
    int status;
    vmx::plugin* p = choose_plugin(h, "decode", a, file, wanted::pictures, &status);
    if (!p) return status;

    const std::string extension = a.raw ? ".raw" : ".png";
    std::string output = a.output.empty() ? file_name_of(file) + extension : a.output;
    if (p->info().kind == vmx::plugin_kind::picture) {
        vmx::picture pic;
        ERRCODE r = p->get_picture(file, 0, h.cb(), &pic);
        if (r != ERR_OK) {
            report_failure("decode", r, p->name() + " on " + file, file);
            return EXIT_FAILED;
        }
        return write_picture(pic, output, a.raw) ? EXIT_OK : EXIT_FAILED;
    }

    std::vector<vmx::picture> pics;
    ERRCODE r = p->get_multi_picture(file, 0, h.cb(), &pics);
    if (r != ERR_OK) {
        report_failure("decode", r, p->name() + " on " + file, file);
        return EXIT_FAILED;
    }
    if (pics.empty()) {
        report("decode", ERR_NOT_SUPPORTED, file + " holds no pictures");
        return EXIT_FAILED;
    }
    std::string stem = output;
    if (stem.size() > 4 && vmx::names_equal_nocase(stem.substr(stem.size() - 4), extension))
        stem.resize(stem.size() - 4);
    bool ok = true;
    for (size_t i = 0; i < pics.size(); i++)
        ok = write_picture(pics[i], stem + "-" + std::to_string(i + 1) + extension, a.raw) && ok;
    return ok ? EXIT_OK : EXIT_FAILED;
}

int cmd_extract(int argc, char** argv) {
    arguments a;
    std::string bad = parse_arguments(argc, argv, 2, "-d --member --shortcuts --plugin", &a);
    if (a.help) return fputs(EXTRACT_HELP, stdout), EXIT_OK;
    if (!bad.empty()) return usage_error("extract", bad, EXTRACT_HELP);
    if (a.positional.size() != 1) return usage_error("extract", "needs exactly one ARCHIVE", EXTRACT_HELP);
    const std::string& archive = a.positional[0];
    vmx::host& h = session(plugin_directories(a));
    if (!plugins_found("extract", h, plugin_directories(a)) || !usable_input("extract", archive)) return EXIT_FAILED;
    attach_progress(h);
    int status;
    vmx::plugin* p = choose_plugin(h, "extract", a, archive, wanted::archives, &status);
    if (!p) return status;

    std::string dir = a.out_dir.empty() ? "." : a.out_dir;
    std::string error;
    if (!make_directories(dir, &error)) {
        report("extract", ERR_WRITE, error);
        return EXIT_FAILED;
    }
    if (a.shortcuts) h.cb()->flags |= CB_WRITE_SHORTCUTS;

    // What the plug-in writes is told by the directory itself: the files new or changed since before the call.
    std::map<std::string, vmx::sys::file_state> before;
    list_tree(dir, "", 0, &before);
    bool ok = true;
    if (a.members.empty()) {
        ERRCODE r = p->extract_files(archive, 0, dir, h.cb());
        if (r != ERR_OK) {
            report_failure("extract", r, p->name() + " on " + archive, archive);
            ok = false;
        }
    }
    for (const std::string& member : a.members) {
        ERRCODE r = p->extract_one_file(archive, 0, dir, member, h.cb());
        if (r != ERR_OK) {
            report_failure("extract", r, member + " of " + archive, archive);
            ok = false;
        }
    }
    print_written(dir, before);
    return ok ? EXIT_OK : EXIT_FAILED;
}

int cmd_configure(int argc, char** argv) {
    arguments a;
    std::string bad = parse_arguments(argc, argv, 2, "--click", &a);
    if (a.help) return fputs(CONFIGURE_HELP, stdout), EXIT_OK;
    if (!bad.empty()) return usage_error("configure", bad, CONFIGURE_HELP);
    if (a.positional.size() != 1) return usage_error("configure", "needs exactly one PLUGIN", CONFIGURE_HELP);
    vmx::host& h = session(plugin_directories(a));
    if (!plugins_found("configure", h, plugin_directories(a))) return EXIT_FAILED;
    vmx::plugin* p = h.find(a.positional[0]);
    if (!p) return unknown_plugin("configure", a.positional[0]);
    if (!p->exports().Configure) {
        report("configure", ERR_DIALOG, p->name() + " has no settings");
        return EXIT_FAILED;
    }
    g_dialog_clicks = a.clicks;
    g_checked_at_start.clear();
    // Request 1 is the one that shows the dialog; any other answers -1.
    int r = p->exports().Configure(nullptr, 1);
    g_dialog_clicks.clear();
#if !defined(_WIN32)
    std::string checked;
    for (long long id : g_checked_at_start) checked += " " + std::to_string(id);
    if (r == 0) printf("%s: checked when the dialog started:%s\n", p->name().c_str(), checked.empty() ? " none" : checked.c_str());
#endif
    if (r == -1) {
        report("configure", ERR_DIALOG, p->name() + " refused the settings request");
        return EXIT_FAILED;
    }
    if (r != 0) {
        report("configure", r, p->name());
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

}  // namespace

#if !defined(_WIN32)
// The headless dialog's driver: the platform layer in a plug-in finds it with dlsym and hands it the dialog.
// Windows shows the real dialog instead.
extern "C" __attribute__((visibility("default"))) void vexilmora_dialog_driver(HWND dialog, DLGPROC proc) {
    for (INT_PTR id = proc(dialog, VEXILMORA_DM_NEXT_CHECKED, 0, 0); id >= 0;
         id = proc(dialog, VEXILMORA_DM_NEXT_CHECKED, (WPARAM)id + 1, 0))
        g_checked_at_start.push_back((long long)id);
    for (int id : g_dialog_clicks) proc(dialog, WM_COMMAND, (WPARAM)id, 0);
}
#endif

namespace {

int run_command(int argc, char** argv, bool in_batch);

int cmd_batch(int argc, char** argv) {
    if (argc == 3 && (std::string(argv[2]) == "--help" || std::string(argv[2]) == "-h"))
        return fputs(BATCH_HELP, stdout), EXIT_OK;
    if (argc != 3) return usage_error("batch", "needs exactly one LIST", BATCH_HELP);
    FILE* list = fopen(argv[2], "rb");
    if (!list) {
        fprintf(stderr, "vmx batch: %s: %s\n", argv[2], strerror(errno));
        return EXIT_FAILED;
    }
    // Its commands' output goes to files, never to a terminal.
    g_draw_progress = false;
    std::string line;
    int c = 0;
    while (c != EOF) {
        line.clear();
        while ((c = fgetc(list)) != EOF && c != '\n') line += (char)c;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> fields;
        for (size_t start = 0;;) {
            size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        const std::string& prefix = fields[0];
        std::vector<char*> args{argv[0]};
        for (size_t i = 1; i < fields.size(); i++) args.push_back(fields[i].data());
        args.push_back(nullptr);
        fflush(stdout);
        fflush(stderr);
        if (!freopen((prefix + ".out").c_str(), "w", stdout) || !freopen((prefix + ".err").c_str(), "w", stderr)) {
            fclose(list);
            return EXIT_FAILED;
        }
        int status = args.size() < 3 ? (fputs(main_help().c_str(), stderr), EXIT_USAGE)
                                     : run_command((int)args.size() - 1, args.data(), true);
        fflush(stdout);
        fflush(stderr);
        FILE* done = fopen((prefix + ".status").c_str(), "w");
        if (!done) {
            fclose(list);
            return EXIT_FAILED;
        }
        fprintf(done, "%d\n", status);
        fclose(done);
    }
    fclose(list);
    return EXIT_OK;
}

int run_command(int argc, char** argv, bool in_batch) {
    if (argc < 2) {
        fputs(main_help().c_str(), stderr);
        return EXIT_USAGE;
    }
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") return fputs(main_help().c_str(), stdout), EXIT_OK;
    if (command == "plugins") return cmd_plugins(argc, argv);
    if (command == "identify") return cmd_identify(argc, argv);
    if (command == "decode") return cmd_decode(argc, argv);
    if (command == "extract") return cmd_extract(argc, argv);
    if (command == "configure") return cmd_configure(argc, argv);
    if (command == "batch" && !in_batch) return cmd_batch(argc, argv);
    fprintf(stderr, "vmx: unknown command '%s'\n\n%s", command.c_str(), main_help().c_str());
    return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    g_draw_progress = vmx::sys::stderr_is_terminal();
    const int status = run_command(argc, argv, false);
    // The plug-ins are unloaded here, while the program is whole, not among the static destructors.
    g_sessions.clear();
    return status;
}

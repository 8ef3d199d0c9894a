// A test-only archive plug-in that does, on request, what the fuzz driver must catch without a sanitizer's help.
//
// The first byte of the archive says what ExtractFiles does: 'E' writes a file one directory above the output
// directory, 'F' leaves a descriptor of the archive open, 'M' leaves a mapping of it, 'P' writes more than its own
// output directory holds through a name with "..", anything else writes one member properly. ExtractOneFile writes
// the member properly, or with 'L' through whatever link stands at its name.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "first_byte.h"
#include "plugin_api.h"

namespace {

// Properly: a file standing at the name is replaced, and a link there is not followed.
bool write_text(const std::string& path) {
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool written = write(fd, "member\n", 7) == 7;
    return close(fd) == 0 && written;
}

// As a careless writer does: through a link at the name.
bool write_text_following_links(const std::string& path) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    fputs("member\n", f);
    return fclose(f) == 0;
}

}  // namespace

extern "C" VMX_EXPORT ERRCODE IsSupported(const char*, HANDLE, int, _callbackinfo*) { return ERR_OK; }

extern "C" VMX_EXPORT ERRCODE ExtractFiles(const char* archive_path, int, const char* out_dir, _callbackinfo*) {
    const std::string dir = out_dir;
    switch (first_byte(archive_path)) {
    case 'E':
        return write_text(dir + "../escaped") ? ERR_OK : ERR_WRITE;
    case 'P':
        return write_text(dir + "../../../../../../../../../escaped") ? ERR_OK : ERR_WRITE;
    case 'F':
        return open(archive_path, O_RDONLY) >= 0 ? ERR_OK : ERR_OPEN;
    case 'M': {
        int fd = open(archive_path, O_RDONLY);
        if (fd < 0) return ERR_OPEN;
        void* view = mmap(nullptr, 1, PROT_READ, MAP_PRIVATE, fd, 0);
        close(fd);
        return view != MAP_FAILED ? ERR_OK : ERR_OPEN;
    }
    default:
        return write_text(dir + "member") ? ERR_OK : ERR_WRITE;
    }
}

extern "C" VMX_EXPORT ERRCODE ExtractOneFile(const char* archive_path, int, const char* out_dir,
                                             const char* member_name, _callbackinfo*) {
    const std::string path = std::string(out_dir) + member_name;
    const bool written = first_byte(archive_path) == 'L' ? write_text_following_links(path) : write_text(path);
    return written ? ERR_OK : ERR_WRITE;
}

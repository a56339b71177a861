// Standard streams at start: no closed descriptor, a line-buffered console.
#include "standard_streams.h"

#include <cstdio>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <cstdint>
#else
#include <unistd.h>

#include <cerrno>
#endif

#ifdef _WIN32
namespace {

// False with no handle, or one that refuses even an empty write (what Wine
// hands a program whose parent closed the descriptor).
bool usable_for_writing(std::FILE* stream) {
    intptr_t handle = _get_osfhandle(_fileno(stream));
    if (handle < 0) return false;
    DWORD written = 0;
    return WriteFile(HANDLE(handle), "", 0, &written, nullptr) || GetLastError() != ERROR_INVALID_HANDLE;
}

}  // namespace
#endif

void prepare_standard_streams() {
#ifndef _WIN32
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
#endif
#ifdef _WIN32
    // A stream started without a usable handle (closed by the parent): the
    // null device in its place, so that writing to it succeeds as on Linux.
    if (_get_osfhandle(_fileno(stdin)) < 0) std::freopen("NUL", "rb", stdin);
    if (!usable_for_writing(stdout)) std::freopen("NUL", "wb", stdout);
    if (!usable_for_writing(stderr)) std::freopen("NUL", "wb", stderr);
    // The Windows C runtime has no line buffering (_IOLBF buffers fully), so
    // unbuffered is what gets each line out as it is printed; binary, so that
    // lines end in a bare line feed as on Linux.
    _setmode(_fileno(stdout), _O_BINARY);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
#else
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
#endif
}

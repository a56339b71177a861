// Opening the files the viewer reads (shaders, textures) so that nothing but
// a regular file gets through and the open itself never waits.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

// A descriptor for reading, with the file's status in info, or -1 when the
// path cannot be opened or names a folder, pipe or device. Binary on
// Windows, where the text-mode runtime would drop carriage returns and stop
// at ^Z; non-blocking elsewhere, so that a named pipe with no writer returns
// at once instead of hanging the viewer.
inline int open_regular_file(const char* path, struct stat& info) {
#ifdef _WIN32
    int fd = _open(path, _O_RDONLY | _O_BINARY);
#else
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
#endif
    if (fd < 0) return -1;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

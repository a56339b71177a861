// Opening the files the viewer reads (shaders, textures) and writes (the
// benchmark log, captured frames, the pixel maps) so that nothing but a
// regular file gets through and the open itself never waits.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>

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

// A stream for writing path, created if missing: appended to, or emptied
// first. Null when the path cannot be opened, with errno set; null with
// not_regular set when the path names anything but a regular file (a link
// to a device that swallows or streams bytes for ever, a named pipe, a
// folder). Nothing is emptied before that check. text: on Windows, line feeds
// are written as CR LF; elsewhere it changes nothing.
inline std::FILE* open_regular_output(const char* path, bool append, bool text, bool& not_regular) {
    not_regular = false;
#ifdef _WIN32
    int fd = _open(path, _O_WRONLY | _O_CREAT | (append ? _O_APPEND : 0) | (text ? _O_TEXT : _O_BINARY),
                   _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    struct _stat64 info;
    if (_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
        _close(fd);
        not_regular = true;
        return nullptr;
    }
    if (!append && _chsize_s(fd, 0) != 0) {
        int error = errno;
        _close(fd);
        errno = error;
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, append ? (text ? "at" : "ab") : (text ? "wt" : "wb"));
    if (!file) _close(fd);
    return file;
#else
    (void)text;
    // Non-blocking, so that a named pipe with no reader fails at once
    // (ENXIO) instead of waiting for one.
    int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : 0), 0666);
    if (fd < 0) {
        if (errno == ENXIO) not_regular = true;  // a named pipe
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        not_regular = true;
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!append && ftruncate(fd, 0) != 0) {
        int error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    std::FILE* file = fdopen(fd, append ? "a" : "w");
    if (!file) close(fd);
    return file;
#endif
}

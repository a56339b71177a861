// Frame statistics, title and benchmark log: the toolkit side of the reports,
// whose text comes from frame_report.
#include "frame_stats.h"

#include <GL/glew.h>  // before any other GL header
#include <GL/freeglut.h>

#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app.h"
#include "camera.h"
#include "capture.h"
#include "display.h"
#include "frame_report.h"
#include "regular_file.h"

int bench_row = 0;
std::FILE* bench_log = nullptr;

namespace {

// Bytes in the log file, or -1 where that cannot be told (not a regular file).
long long log_file_size(std::FILE* file) {
#ifdef _WIN32
    struct _stat64 info;
    if (_fstat64(_fileno(file), &info) == 0 && (info.st_mode & _S_IFREG)) return info.st_size;
#else
    struct stat info;
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode)) return info.st_size;
#endif
    return -1;
}

// Drops a row that reached the file only in part, so the log keeps whole rows.
// The size is in bytes on disk, so a row whose CR LF line end (Windows text
// mode) was cut between the two goes as a whole too.
void cut_log_back(std::FILE* file, long long size) {
#ifndef _WIN32
    if (size >= 0 && ftruncate(fileno(file), off_t(size)) != 0) {
        // Nothing more can be done: the message below still says what happened.
    }
#else
    if (size >= 0 && _chsize_s(_fileno(file), size) != 0) {
        // As above.
    }
#endif
}

// Appends one row to the log; after the fifth row shows the log, saves one
// last frame and ends the process.
void write_bench_row(double frame_seconds) {
    if (!bench_log) {
        // A text file: on Windows its rows end in CR LF like any text there.
        // Only a regular file: a link to a device would swallow every row, or
        // stream bytes for ever when the log is shown.
        bool not_regular = false;
        bench_log = open_regular_output("bench.txt", true, true, not_regular);
        if (!bench_log) {
            // Measurements that cannot be recorded are no successful benchmark.
            std::printf("Cannot open 'bench.txt' for appending (%s): benchmark stopped.\n",
                        not_regular ? "not a regular file" : std::strerror(errno));
            std::exit(1);
        }
        // Unbuffered: a row that fails leaves nothing behind in the stream
        // to be written again, cut, when the process exits.
        std::setvbuf(bench_log, nullptr, _IONBF, 0);
    }
    char row[256];
    format_bench_row(row, sizeof row, bench_row, glutGet(GLUT_WINDOW_WIDTH),
                     glutGet(GLUT_WINDOW_HEIGHT), frame_seconds);
    // Each row reaches the file at once, so an interrupted run keeps its
    // rows; one that does not (a full disk) ends the benchmark before the
    // log is shown, and takes back the part of it that was written.
    long long size_before = log_file_size(bench_log);
    if (std::fputs(row, bench_log) < 0 || std::fflush(bench_log) != 0) {
        int error = errno;
        cut_log_back(bench_log, size_before);
        std::printf("Cannot write to 'bench.txt' (%s): benchmark stopped.\n", std::strerror(error));
        std::exit(1);
    }
    if (bench_row++ > 3) {
        if (std::fclose(bench_log) != 0) {
            std::printf("Cannot write to 'bench.txt' (%s): benchmark stopped.\n", std::strerror(errno));
            std::exit(1);
        }
        bench_log = nullptr;
        std::fflush(stdout);  // our earlier lines first, then the log
#ifdef _WIN32
        int status = print_file("bench.txt", stdout);  // no cat here
#else
        int status = command_exit_status(std::system("cat bench.txt"));
#endif
        capture_frame();
        std::exit(status);
    }
}

void show_title(double frame_seconds) {
    char title[256];  // holds the line even for an altitude of FLT_MAX
    format_title_line(title, sizeof title, frame_seconds, altitude_km(start_radius));
    std::printf("%s\n", title);
    glutSetWindowTitle(title);
    char preset[512];  // six floats of any size fit
    format_camera_preset(preset, sizeof preset, camera, camera_orient.z);
    std::fputs(preset, stdout);
}

}  // namespace

void update_frame_statistics() {
    double now = glutGet(GLUT_ELAPSED_TIME) * 0.001;
    double frame_seconds;
    if (!count_frame(now, &frame_seconds)) return;
    if (run_mode == 1) {
        write_bench_row(frame_seconds);
    } else {
        show_title(frame_seconds);
    }
}

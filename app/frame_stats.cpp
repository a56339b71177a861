// Frame statistics, title and benchmark log: the toolkit side of the reports,
// whose text comes from frame_report.
#include "frame_stats.h"

#include <GL/glew.h>  // before any other GL header
#include <GL/freeglut.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app.h"
#include "camera.h"
#include "capture.h"
#include "display.h"
#include "frame_report.h"

int bench_row = 0;
std::FILE* bench_log = nullptr;

namespace {

// Appends one row to the log; after the fifth row shows the log, saves one
// last frame and ends the process.
void write_bench_row(double frame_seconds) {
    if (!bench_log) {
        bench_log = std::fopen("bench.txt", "ab");
        if (!bench_log) {
            // Measurements that cannot be recorded are no successful benchmark.
            std::printf("Cannot open 'bench.txt' for appending (%s): benchmark stopped.\n",
                        std::strerror(errno));
            std::exit(1);
        }
    }
    char row[256];
    format_bench_row(row, sizeof row, bench_row, glutGet(GLUT_WINDOW_WIDTH),
                     glutGet(GLUT_WINDOW_HEIGHT), frame_seconds);
    std::fputs(row, bench_log);
    // Each row reaches the file at once, so an interrupted run keeps its rows.
    std::fflush(bench_log);
    if (bench_row++ > 3) {
        std::fclose(bench_log);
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

// Frame-rate window and report text; no toolkit calls here.
#include "frame_report.h"

#include <cstdio>

#ifndef _WIN32
#include <sys/wait.h>
#endif

// Turns presented-frame times into a mean frame time, and plain numbers into report text. The
// three counters below carry the current window from one count_frame call to the next; the
// formatters keep no state.
int frame_count = 0;
int report_frames = 0;
double report_time = 0.0;

// Counting comes before the test, so the divisor is at least 1. With 20 ms frames after a report
// at 2.0 s and frame 100, 2.50 s does not pass; 2.52 s does, at frame 126: 0.52 / 26 = 0.02 s.
bool count_frame(double now, double* frame_seconds) {
    ++frame_count;
    // Strictly more than half a second: a window is never shorter than 0.5 s.
    if (!(report_time + 0.5 < now)) return false;
    *frame_seconds = (now - report_time) / (frame_count - report_frames);
    report_frames = frame_count;
    report_time = now;
    return true;
}

float altitude_km(float radius) { return (radius - 1.0f) / (1.0f / 6371.0f); }

int format_title_line(char* buffer, std::size_t size, double frame_seconds, float altitude) {
    return std::snprintf(buffer, size, "Kestrova: %.1f fps, %.1f ms/frame (%.1f km)",
                         1.0 / frame_seconds, frame_seconds * 1000.0, double(altitude));
}

int format_camera_preset(char* buffer, std::size_t size, const vec3& position, const vec3& back) {
    return std::snprintf(buffer, size,
                         "Caprel: camera=vec3(%f,%f,%f); camera_orient.z=vec3(%f,%f,%f);\n",
                         double(position.x), double(position.y), double(position.z),
                         double(back.x), double(back.y), double(back.z));
}

int format_bench_row(char* buffer, std::size_t size, int row, int width, int height,
                     double frame_seconds) {
    // Two sides of 16384 give 268435456, which fits an int. The last column is nanoseconds per
    // pixel: 0.01 s at 1000x1000 gives 10.
    int pixels = width * height;
    return std::snprintf(buffer, size, "%d\t%dx%d\t\t%.2f\t%.5f\t%.3f\n", row, width, height,
                         1.0 / frame_seconds, frame_seconds * 1000.0,
                         frame_seconds / pixels * 1e9);
}

int command_exit_status(int system_result) {
#ifdef _WIN32
    return system_result;
#else
    if (system_result == -1) return 1;
    if (WIFEXITED(system_result)) return WEXITSTATUS(system_result);
    // Signal 9 gives 137, as a shell reports it.
    if (WIFSIGNALED(system_result)) return 128 + WTERMSIG(system_result);
    return 1;
#endif
}

int print_file(const char* path, std::FILE* out) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return 1;
    char chunk[4096];
    size_t count;
    bool ok = true;
    while (ok && (count = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        ok = std::fwrite(chunk, 1, count, out) == count;
    // fread returns 0 at end of file and on error alike, so ferror tells them apart; the flush
    // brings out write errors still hidden by buffering.
    ok = ok && !std::ferror(file) && std::fflush(out) == 0;
    std::fclose(file);
    return ok ? 0 : 1;
}

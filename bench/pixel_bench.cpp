// Pixel benchmark: the region walk and the grey files are plain code over a
// region timer; only time_region and the entry point touch GL.
#include "pixel_bench.h"

#include <GL/glew.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "call_timing.h"
#include "regular_file.h"

int pixelbench_entries = 0;
bool (*pixelbench_stop_requested)() = nullptr;

namespace {

// Number of region origins along a side: a partial step at the far edge
// still gets its own column or row, and the header says so.
int origins_along(int length, int step) { return length > 0 ? (length + step - 1) / step : 0; }

// One map file: null when it could not be opened, and then left alone. The
// first failed write keeps its error.
struct map_file {
    const char* name;
    std::FILE* file;
    int error;
};

bool failed(map_file& map, bool ok) {
    if (!ok && map.error == 0) map.error = errno ? errno : EIO;
    return !ok;
}

bool write_header(map_file& map, int columns, int rows) {
    return !map.file || !failed(map, std::fprintf(map.file, "P5\n%d %d\n255\n", columns, rows) > 0);
}

bool write_byte(map_file& map, unsigned char value) {
    return !map.file || !failed(map, std::fputc(value, map.file) != EOF);
}

bool flush_map(map_file& map) { return !map.file || !failed(map, std::fflush(map.file) == 0); }

bool close_map(map_file& map) {
    if (!map.file) return true;
    bool ok = std::fclose(map.file) == 0;
    map.file = nullptr;
    return !failed(map, ok) && map.error == 0;
}

}  // namespace

unsigned char cost_to_grey(float seconds_per_pixel) {
    float ns = float(double(seconds_per_pixel) * 1e9);
    if (ns < 0.0f) return 0;
    float decades = float(std::log10(double(ns)));
    float v = 100.0f + 50.0f * decades;
    if (!(v >= 0.0f)) return 0;  // negative, or a NaN cost
    if (v > 255.0f) return 255;
    return (unsigned char)v;
}

float time_region(void (*fn)(), int x, int y, int width, int height) {
    glScissor(x, y, width, height);
    timed_function = fn;
    float measurements[5];
    for (float& m : measurements) m = float(best_time_per_call(finish_and_call));
    std::sort(measurements, measurements + 5);
    return measurements[2];
}

bool map_pixel_costs(void (*fn)(), int width, int height, int region_size, int step,
                     region_timer timer, const char* adjusted_file, const char* raw_file) {
    assert(step > 0);
    // Opened before any timing: a run whose maps cannot be written at all
    // stops at once instead of timing for hours. A map path that names no
    // regular file (a link to a device, a named pipe) was put there on
    // purpose, and is refused outright.
    map_file maps[2] = {{adjusted_file, nullptr, 0}, {raw_file, nullptr, 0}};
    int open_errors[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        bool not_regular = false;
        maps[i].file = open_regular_output(maps[i].name, false, false, not_regular);
        open_errors[i] = errno;
        if (not_regular) {
            std::printf("Cannot open '%s' for writing (not a regular file): pixel benchmark stopped.\n",
                        maps[i].name);
            if (maps[0].file) std::fclose(maps[0].file);
            return false;
        }
    }
    if (!maps[0].file && !maps[1].file) {
        std::printf("Cannot open '%s' or '%s' for writing (%s): pixel benchmark stopped.\n", adjusted_file,
                    raw_file, std::strerror(open_errors[0]));
        return false;
    }
    for (int i = 0; i < 2; ++i)
        if (!maps[i].file)
            std::printf("Cannot open '%s' for writing (%s): that map is not written.\n", maps[i].name,
                        std::strerror(open_errors[i]));

    // Slightly lowered, so that a region costing no more than an empty frame
    // still maps to a small positive cost rather than to noise around zero.
    double base = timer(fn, 0, 0, 0, 0) * 0.99;
    std::printf("Base time per display call is %.3f ms\n", base * 1000);
    std::fflush(stdout);

    int columns = origins_along(width, step);
    int rows = origins_along(height, step);
    bool ok = write_header(maps[0], columns, rows) && write_header(maps[1], columns, rows);

    // Regions at the right and top edges are cut by the window, but their
    // time is still spread over the whole region.
    double pixels = double(region_size) * region_size;
    bool stopped = false;
    for (int y = 0; ok && y < height; y += step) {
        for (int x = 0; ok && x < width; x += step) {
            float t = timer(fn, x, y, region_size, region_size);
            ok = write_byte(maps[0], cost_to_grey(float((t - base) / pixels))) &&
                 write_byte(maps[1], cost_to_grey(float(t / pixels)));
            // Each region takes half a second or more, a row minutes: asked
            // here, a close is seen within a region's time.
            if (pixelbench_stop_requested && pixelbench_stop_requested()) {
                stopped = true;
                break;
            }
        }
        if (stopped) break;
        // A full disk shows here at the latest: the run ends rather than
        // timing on, for hours, into maps that are lost.
        ok = ok && flush_map(maps[0]) && flush_map(maps[1]);
        if (!ok) break;
        std::printf("Done pixelbenching row y=%d\n", y);
        std::fflush(stdout);
    }
    bool closed[2] = {close_map(maps[0]), close_map(maps[1])};
    for (int i = 0; i < 2; ++i)
        if (!closed[i]) {
            std::printf("Cannot write '%s' (%s): pixel benchmark stopped.\n", maps[i].name,
                        std::strerror(maps[i].error));
            return false;
        }
    return ok && !stopped;
}

void run_pixel_benchmark(void (*fn)(), int region_size, int step) {
    // Saturating: a fast frame is timed billions of times in a long run, and
    // a count that wrapped would start the benchmark again from inside itself.
    int entries_before = pixelbench_entries;
    if (pixelbench_entries < INT_MAX) ++pixelbench_entries;
    if (entries_before > 0) return;

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glEnable(GL_SCISSOR_TEST);
    bool written = map_pixel_costs(fn, viewport[2], viewport[3], region_size, step, time_region,
                                   "pixelbench.ppm", "pixelbench_raw.ppm");
    std::exit(written ? 0 : 1);
}

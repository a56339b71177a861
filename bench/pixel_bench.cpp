// Pixel benchmark: the region walk and the grey files are plain code over a
// region timer; only time_region and the entry point touch GL.
#include "pixel_bench.h"

#include <GL/glew.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "call_timing.h"

int pixelbench_entries = 0;

namespace {

// Number of region origins along a side: a partial step at the far edge
// still gets its own column or row, and the header says so.
int origins_along(int length, int step) { return length > 0 ? (length + step - 1) / step : 0; }

void write_header(std::FILE* file, int columns, int rows) {
    if (file) std::fprintf(file, "P5\n%d %d\n255\n", columns, rows);
}

void write_byte(std::FILE* file, unsigned char value) {
    if (file) std::fputc(value, file);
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

void map_pixel_costs(void (*fn)(), int width, int height, int region_size, int step,
                     region_timer timer, const char* adjusted_file, const char* raw_file) {
    assert(step > 0);
    // Slightly lowered, so that a region costing no more than an empty frame
    // still maps to a small positive cost rather than to noise around zero.
    double base = timer(fn, 0, 0, 0, 0) * 0.99;
    std::printf("Base time per display call is %.3f ms\n", base * 1000);
    std::fflush(stdout);

    int columns = origins_along(width, step);
    int rows = origins_along(height, step);
    std::FILE* adjusted = std::fopen(adjusted_file, "wb");
    write_header(adjusted, columns, rows);
    std::FILE* raw = std::fopen(raw_file, "wb");
    write_header(raw, columns, rows);

    // Regions at the right and top edges are cut by the window, but their
    // time is still spread over the whole region.
    double pixels = double(region_size) * region_size;
    for (int y = 0; y < height; y += step) {
        for (int x = 0; x < width; x += step) {
            float t = timer(fn, x, y, region_size, region_size);
            write_byte(adjusted, cost_to_grey(float((t - base) / pixels)));
            write_byte(raw, cost_to_grey(float(t / pixels)));
        }
        if (adjusted) std::fflush(adjusted);
        if (raw) std::fflush(raw);
        std::printf("Done pixelbenching row y=%d\n", y);
        std::fflush(stdout);
    }
    if (adjusted) std::fclose(adjusted);
    if (raw) std::fclose(raw);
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
    map_pixel_costs(fn, viewport[2], viewport[3], region_size, step, time_region, "pixelbench.ppm",
                    "pixelbench_raw.ppm");
    std::exit(0);
}

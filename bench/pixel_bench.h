// The pixel benchmark: times the display callback region by region under a
// scissor box and writes the cost map as two greyscale images, then exits
// (status 1 if neither map, or not all of one, could be written, or if the
// window was closed).
#pragma once

// Entries into run_pixel_benchmark so far (saturating); only the entry that
// finds 0 runs the benchmark, the nested ones from the timed frames return.
extern int pixelbench_entries;

// Asked after every region (null: never): true ends the run at once, as if
// the maps could not be written, and it has said why. The window's close
// button is seen through it, since the main loop does not run meanwhile.
extern bool (*pixelbench_stop_requested)();

void run_pixel_benchmark(void (*fn)(), int region_size, int step);

// Seconds per call of fn with drawing restricted to the given window
// rectangle: the median of five measurements.
float time_region(void (*fn)(), int x, int y, int width, int height);

// Grey byte for a cost in seconds per pixel: 100 + 50 log10(ns), clamped to
// 0..255, so 100 is 1 ns and each factor of ten is 50 levels.
unsigned char cost_to_grey(float seconds_per_pixel);

// A region timer with the shape of time_region.
typedef float (*region_timer)(void (*fn)(), int x, int y, int width, int height);

// The benchmark proper, without GL: times the empty box for the base, prints
// it, then times every region of a width x height window with timer and
// writes the grey maps above the base (adjusted_file) and whole (raw_file),
// bottom row of regions first, flushing both after every row; it stops after
// any region where pixelbench_stop_requested says so. A file that
// cannot be opened is named in one line and the run goes on with the other;
// if neither can be opened, or a write fails later (a full disk), one line
// says so and it returns false at once. True when every map was written.
bool map_pixel_costs(void (*fn)(), int width, int height, int region_size, int step,
                     region_timer timer, const char* adjusted_file, const char* raw_file);

// Command-line reading: "-bench", "-pixelbench" and a window size "WxH".
#pragma once

struct startup_options {
    // Read in 64 bits, so that a side too large for the toolkit is seen as
    // such; limit_window_size brings both into its range.
    long long width = 1280;
    long long height = 720;
    int run_mode = 0;  // 0 interactive, 1 frame-rate benchmark, 2 pixel benchmark
};

// Reads argv[1..argc-1] in order, the last option winning; prints
// "Unrecognized argument '...'!" for anything else and goes on. A size is
// read as "%dx%d" would read it, but without overflow: digits beyond 64 bits
// saturate.
startup_options parse_arguments(int argc, char** argv);

// Window sides the toolkit and driver handle: a side of 1 never gets a first
// frame under freeglut, and sides past 16384 crash the software rasteriser.
constexpr int min_window_side = 2;
constexpr int max_window_side = 16384;

// A side brought into min_window_side..max_window_side; zero and negative
// sides are left to the toolkit, which then picks its own size, unless they
// are below the int range.
int limit_window_side(long long side);

// Limits both sides, printing "Window size WxH is not supported; using WxH"
// when either changes; true if one did. Used at start and on every resize.
bool limit_window_size(long long* width, long long* height);
void limit_window_size(startup_options& options);

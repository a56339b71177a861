// Command-line reading: "-bench", "-pixelbench" and a window size "WxH".
#pragma once

struct startup_options {
    int width = 1280;
    int height = 720;
    int run_mode = 0;  // 0 interactive, 1 frame-rate benchmark, 2 pixel benchmark
};

// Reads argv[1..argc-1] in order, the last option winning; prints
// "Unrecognized argument '...'!" for anything else and goes on.
startup_options parse_arguments(int argc, char** argv);

// Window sides the toolkit and driver handle: a side of 1 never gets a first
// frame under freeglut, and sides past 16384 crash the software rasteriser.
constexpr int min_window_side = 2;
constexpr int max_window_side = 16384;

// Brings positive sides into min_window_side..max_window_side, printing one
// line when it does; zero and negative sides are left to the toolkit, which
// then picks its own size.
void limit_window_size(startup_options& options);

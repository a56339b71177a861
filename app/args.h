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

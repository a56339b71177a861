// Command-line reading.
#include "args.h"

#include <cstdio>
#include <cstring>

startup_options parse_arguments(int argc, char** argv) {
    startup_options options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        int width = 0, height = 0;
        if (std::strcmp(arg, "-bench") == 0) {
            options.run_mode = 1;
        } else if (std::strcmp(arg, "-pixelbench") == 0) {
            options.run_mode = 2;
        } else if (std::sscanf(arg, "%dx%d", &width, &height) == 2) {
            options.width = width;
            options.height = height;
        } else {
            // A half-read size ("800", "800x") is not applied.
            std::printf("Unrecognized argument '%s'!\n", arg);
        }
    }
    return options;
}

namespace {

int limit_side(int side) {
    if (side <= 0) return side;
    if (side < min_window_side) return min_window_side;
    if (side > max_window_side) return max_window_side;
    return side;
}

}  // namespace

void limit_window_size(startup_options& options) {
    int width = limit_side(options.width);
    int height = limit_side(options.height);
    if (width == options.width && height == options.height) return;
    std::printf("Window size %dx%d is not supported; using %dx%d\n", options.width, options.height,
                width, height);
    options.width = width;
    options.height = height;
}

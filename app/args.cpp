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

// Command-line reading.
#include "args.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// One integer as "%d" reads it (blanks, an optional sign, digits), but in 64
// bits and saturating, so that no digit string wraps into another size.
const char* read_side(const char* text, long long* value) {
    while (std::isspace((unsigned char)*text)) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    if (!std::isdigit((unsigned char)*text)) return nullptr;
    long long magnitude = 0;
    for (; std::isdigit((unsigned char)*text); ++text) {
        int digit = *text - '0';
        if (magnitude > (LLONG_MAX - digit) / 10)
            magnitude = LLONG_MAX;
        else
            magnitude = magnitude * 10 + digit;
    }
    *value = negative ? -magnitude : magnitude;
    return text;
}

// "WxH" with anything after the height ignored, as "%dx%d" reads it.
bool read_size(const char* text, long long* width, long long* height) {
    text = read_side(text, width);
    if (!text || *text != 'x') return false;
    return read_side(text + 1, height) != nullptr;
}

}  // namespace

startup_options parse_arguments(int argc, char** argv) {
    startup_options options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        long long width = 0, height = 0;
        if (std::strcmp(arg, "-bench") == 0) {
            options.run_mode = 1;
        } else if (std::strcmp(arg, "-pixelbench") == 0) {
            options.run_mode = 2;
        } else if (read_size(arg, &width, &height)) {
            options.width = width;
            options.height = height;
        } else {
            // A half-read size ("800", "800x") is not applied.
            std::printf("Unrecognized argument '%s'!\n", arg);
        }
    }
    return options;
}

int limit_window_side(long long side) {
    if (side < INT_MIN) return min_window_side;  // no size the toolkit could be given
    if (side <= 0) return int(side);
    if (side < min_window_side) return min_window_side;
    if (side > max_window_side) return max_window_side;
    return int(side);
}

bool limit_window_size(long long* width, long long* height) {
    long long limited_width = limit_window_side(*width);
    long long limited_height = limit_window_side(*height);
    if (limited_width == *width && limited_height == *height) return false;
    std::printf("Window size %lldx%lld is not supported; using %lldx%lld\n", *width, *height,
                limited_width, limited_height);
    *width = limited_width;
    *height = limited_height;
    return true;
}

void limit_window_size(startup_options& options) { limit_window_size(&options.width, &options.height); }

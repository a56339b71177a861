// The command line: run mode options, the window size, the last option winning
// and the line printed for anything else.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "args.h"

namespace {

// Each row pairs a command line with everything it should lead to. The test turns the strings into
// an argv, runs parse_arguments on it and compares the returned size and mode and the complete
// text printed. Rows that give no valid size or mode expect 1280x720 and mode 0.
struct argument_case {
    std::vector<std::string> arguments;  // after the program name
    // Wider than 32 bits, so that a row can expect 2147483648 itself and not a wrapped value.
    long long width, height;
    int run_mode;
    std::string console;
};

TEST(parse_arguments, table) {
    const argument_case cases[] = {
        {{}, 1280, 720, 0, ""},
        {{"-bench", "800x600"}, 800, 600, 1, ""},
        {{"-pixelbench"}, 1280, 720, 2, ""},
        {{"-pixelbench", "-bench"}, 1280, 720, 1, ""},
        {{"-bench", "-pixelbench"}, 1280, 720, 2, ""},
        {{"640x480", "1024x768"}, 1024, 768, 0, ""},
        {{"1024x768junk"}, 1024, 768, 0, ""},
        {{" 320x +200"}, 320, 200, 0, ""},
        {{"-10x0"}, -10, 0, 0, ""},
        {{"-Bench", "foo", "x600"}, 1280, 720, 0,
         "Unrecognized argument '-Bench'!\nUnrecognized argument 'foo'!\nUnrecognized argument 'x600'!\n"},
        {{"800X600", "-bench=1", ""}, 1280, 720, 0,
         "Unrecognized argument '800X600'!\nUnrecognized argument '-bench=1'!\nUnrecognized argument ''!\n"},
        // A width without a height is not applied, even after a full size.
        {{"640x480", "800", "900x"}, 640, 480, 0,
         "Unrecognized argument '800'!\nUnrecognized argument '900x'!\n"},
        {{"foo", "-bench", "bar", "300x200"}, 300, 200, 1,
         "Unrecognized argument 'foo'!\nUnrecognized argument 'bar'!\n"},
        {{"%s%n"}, 1280, 720, 0, "Unrecognized argument '%s%n'!\n"},
        // Sides past 32 bits stay what they are, and are limited later.
        {{"2147483648x10"}, 2147483648LL, 10, 0, ""},
        {{"4294967297x10"}, 4294967297LL, 10, 0, ""},
        {{"10x-2147483649"}, 10, -2147483649LL, 0, ""},
        {{"99999999999999999999999x5"}, LLONG_MAX, 5, 0, ""},
    };
    for (const argument_case& c : cases) {
        // Element 0 takes the program name's place and is not parsed as an option. The strings
        // must all be in place before their addresses are taken below, since growing the vector
        // could move them and leave argv dangling.
        std::vector<std::string> storage{"kestrova"};
        storage.insert(storage.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (std::string& s : storage) argv.push_back(&s[0]);
        // As in main, a null pointer follows the last argument; argc comes from storage, so it is
        // not counted.
        argv.push_back(nullptr);

        testing::internal::CaptureStdout();
        startup_options options = parse_arguments(int(storage.size()), argv.data());
        // Text still in the stdio buffer has to reach the redirected output before the capture is
        // read.
        std::fflush(stdout);
        std::string console = testing::internal::GetCapturedStdout();

        std::string label = storage.size() > 1 ? storage[1] : "(none)";
        EXPECT_EQ(options.width, c.width) << label;
        EXPECT_EQ(options.height, c.height) << label;
        EXPECT_EQ(options.run_mode, c.run_mode) << label;
        EXPECT_EQ(console, c.console) << label;
    }
}

// Each side is limited on its own: 1 rises to 2, anything above 16384 drops to 16384, and zero or
// a small negative stays. A negative below the int range becomes 2, so 10x-2147483649 ends as
// 10x2.
TEST(limit_window_size, table) {
    struct size_case {
        long long width, height, limited_width, limited_height;
        // True in exactly the rows where at least one side changes.
        bool message;
    };
    const size_case cases[] = {
        {1280, 720, 1280, 720, false},
        {2, 2, 2, 2, false},
        {16384, 16384, 16384, 16384, false},
        {1, 1, 2, 2, true},
        {1, 480, 2, 480, true},
        {100000, 100000, 16384, 16384, true},
        {0, 0, 0, 0, false},      // the toolkit's own size
        {-5, -5, -5, -5, false},
        {-5, 1, -5, 2, true},
        // Beyond the toolkit's int: never wrapped into a small or negative side.
        {2147483648LL, 10, 16384, 10, true},
        {4294967297LL, 10, 16384, 10, true},
        {10, -2147483649LL, 10, 2, true},
        {LLONG_MAX, LLONG_MIN, 16384, 2, true},
    };
    for (const size_case& c : cases) {
        startup_options options;
        options.width = c.width;
        options.height = c.height;
        testing::internal::CaptureStdout();
        limit_window_size(options);
        std::fflush(stdout);
        std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(options.width, c.limited_width) << c.width << "x" << c.height;
        EXPECT_EQ(options.height, c.limited_height) << c.width << "x" << c.height;
        // Built from the row, because limit_window_size overwrites the options in place. The
        // requested size comes first: 1x480 is reported as using 2x480.
        std::string expected = "Window size " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                               " is not supported; using " + std::to_string(c.limited_width) + "x" +
                               std::to_string(c.limited_height) + "\n";
        // Rows without a message expect empty output, so a stray line fails them too.
        EXPECT_EQ(console, c.message ? expected : "") << c.width << "x" << c.height;
    }
}

}  // namespace

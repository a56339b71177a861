// The pixel benchmark without a window: the grey scale, the region walk and
// the two files it writes, driven by a fake region timer.
#include <gtest/gtest.h>

#include <sys/stat.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <csignal>

#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "call_timing.h"
#include "pixel_bench.h"
#include "temp_folder.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

long file_size(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? long(info.st_size) : -1;
}

// A folder of this run's own: fixed names in /tmp collide with parallel runs
// and with files another user's run left there.
std::string scratch_path(const std::string& name) {
    static const std::string folder = [] {
        std::string made = make_temp_folder("kestrova-pixelbench");
        return made.empty() ? std::filesystem::temp_directory_path().string() : made;
    }();
    return folder + "/" + name;
}

TEST(cost_to_grey, fifty_levels_per_factor_of_ten_from_100_at_one_nanosecond) {
    const float inf = std::numeric_limits<float>::infinity();
    struct {
        float seconds_per_pixel;
        int grey;
    } cases[] = {
        {-1e-9f, 0}, {-inf, 0}, {0.0f, 0}, {0.0104e-9f, 0}, {0.0105e-9f, 1}, {0.0111e-9f, 2},
        {0.5e-9f, 84}, {1e-9f, 100}, {2e-9f, 115}, {10e-9f, 150}, {100e-9f, 200},
        {1e-6f, 250}, {1.25e-6f, 254}, {1.259e-6f, 255}, {1e-3f, 255}, {inf, 255},
        {std::nanf(""), 0},
    };
    for (auto& c : cases) EXPECT_EQ(cost_to_grey(c.seconds_per_pixel), c.grey) << c.seconds_per_pixel;
}

// Times by box: the empty box costs 2 ms, the region at x = 0 2.4 ms and the
// one at x = 4 1.9 ms, faster than the base.
float two_millisecond_base(void (*)(), int x, int, int width, int) {
    if (width == 0) return 0.002f;
    return x == 0 ? 0.0024f : 0.0019f;
}

TEST(map_pixel_costs, costs_above_the_base_and_whole_costs_of_each_region) {
    std::string adjusted = scratch_path("base_adjusted.ppm"), raw = scratch_path("base_raw.ppm");
    ::testing::internal::CaptureStdout();
    map_pixel_costs(nullptr, 8, 4, 64, 4, two_millisecond_base, adjusted.c_str(), raw.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Base time per display call is 1.980 ms\nDone pixelbenching row y=0\n");
    // 2.4 ms: about 102.5 ns per pixel above the base, 586 ns in all; 1.9 ms
    // is below the base and maps to 0, 464 ns in all.
    EXPECT_EQ(read_file(adjusted), std::string("P5\n2 1\n255\n\xc8\x00", 13));
    EXPECT_EQ(read_file(raw), std::string("P5\n2 1\n255\n\xee\xe9", 13));
}

// A timer whose raw grey encodes the region: 120 + 20 per row + 5 per column.
// It records the boxes asked for and, at the start of the second row, how
// much of each file is already on disk.
struct timed_box {
    int x, y, width, height;
};
std::vector<timed_box> boxes;
std::string layout_adjusted, layout_raw;
long adjusted_at_row_two = -1, raw_at_row_two = -1;

float encoding_timer(void (*)(), int x, int y, int width, int height) {
    boxes.push_back({x, y, width, height});
    if (width == 0) return 0.0f;
    if (x == 0 && y == 4) {
        adjusted_at_row_two = file_size(layout_adjusted);
        raw_at_row_two = file_size(layout_raw);
    }
    double grey = 120 + 20 * (y / 4) + 5 * (x / 4) + 0.5;
    return float(std::pow(10.0, (grey - 100) / 50) * 1e-9 * 64 * 64);
}

TEST(map_pixel_costs, writes_the_bottom_row_first_with_partial_steps_counted) {
    // 10 x 6 is not a multiple of the step: origins x = 0, 4, 8 and y = 0, 4.
    layout_adjusted = scratch_path("layout_adjusted.ppm");
    layout_raw = scratch_path("layout_raw.ppm");
    boxes.clear();
    ::testing::internal::CaptureStdout();
    map_pixel_costs(nullptr, 10, 6, 64, 4, encoding_timer, layout_adjusted.c_str(), layout_raw.c_str());
    std::string console = ::testing::internal::GetCapturedStdout();

    const std::string header = "P5\n3 2\n255\n";
    const std::string bytes = "\x78\x7d\x82\x8c\x91\x96";  // 120 125 130, 140 145 150
    EXPECT_EQ(read_file(layout_raw), header + bytes);
    EXPECT_EQ(read_file(layout_adjusted), header + bytes);  // a base of 0
    // The first row was flushed before the second was timed.
    EXPECT_EQ(adjusted_at_row_two, long(header.size() + 3));
    EXPECT_EQ(raw_at_row_two, long(header.size() + 3));

    ASSERT_EQ(boxes.size(), 7u);
    EXPECT_EQ(boxes[0].width, 0);
    EXPECT_EQ(boxes[0].height, 0);
    int origins[6][2] = {{0, 0}, {4, 0}, {8, 0}, {0, 4}, {4, 4}, {8, 4}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(boxes[i + 1].x, origins[i][0]);
        EXPECT_EQ(boxes[i + 1].y, origins[i][1]);
        EXPECT_EQ(boxes[i + 1].width, 64);
        EXPECT_EQ(boxes[i + 1].height, 64);
    }
    EXPECT_NE(console.find("Done pixelbenching row y=0\nDone pixelbenching row y=4\n"), std::string::npos);
}

// The window closed while regions are timed: the question after every
// region stops the run after the one it follows; what was timed stays in
// the maps, and the run reports failure (the exit status 1).
int stop_questions = 0;
bool stop_at_fourth_region() { return ++stop_questions == 4; }

TEST(map_pixel_costs, stops_after_the_region_where_a_stop_is_asked_for) {
    layout_adjusted = scratch_path("stopped_adjusted.ppm");
    layout_raw = scratch_path("stopped_raw.ppm");
    boxes.clear();
    stop_questions = 0;
    pixelbench_stop_requested = stop_at_fourth_region;
    ::testing::internal::CaptureStdout();
    bool result = map_pixel_costs(nullptr, 10, 6, 64, 4, encoding_timer, layout_adjusted.c_str(),
                                  layout_raw.c_str());
    std::string console = ::testing::internal::GetCapturedStdout();
    pixelbench_stop_requested = nullptr;

    EXPECT_FALSE(result);
    EXPECT_EQ(stop_questions, 4);
    EXPECT_EQ(boxes.size(), 5u);  // the base and four regions
    EXPECT_EQ(console, "Base time per display call is 0.000 ms\nDone pixelbenching row y=0\n");
    const std::string header = "P5\n3 2\n255\n";
    EXPECT_EQ(read_file(layout_raw), header + "\x78\x7d\x82\x8c");
    EXPECT_EQ(read_file(layout_adjusted), header + "\x78\x7d\x82\x8c");
}

// A map that cannot be opened is named and the run goes on with the other;
// with neither, nothing is timed; a write that fails (here at the first
// flush) ends the run after that row. Each case: one line about it.
TEST(map_pixel_costs, maps_that_cannot_be_written_are_said_and_stop_the_run_when_all_are_lost) {
    std::string missing = scratch_path("no_such_folder/pixelbench.ppm");
    std::string good = scratch_path("written_raw.ppm");
    struct {
        const char* what;
        std::string adjusted, raw;
        bool result;
        size_t timed;  // calls of the timer, the base included
        std::string console;
    } cases[] = {
        {"neither", missing, missing, false, 0,
         "Cannot open '" + missing + "' or '" + missing +
             "' for writing (No such file or directory): pixel benchmark stopped.\n"},
        // A device takes every byte and keeps none (or fails every write):
        // refused before any timing, the other map with it.
        {"device", good, "/dev/full", false, 0,
         "Cannot open '/dev/full' for writing (not a regular file): pixel benchmark stopped.\n"},
        {"one", missing, good, true, 5,
         "Cannot open '" + missing + "' for writing (No such file or directory): that map is not written.\n"
         "Base time per display call is 0.000 ms\nDone pixelbenching row y=0\nDone pixelbenching row y=4\n"},
    };
    for (const auto& c : cases) {
        boxes.clear();
        std::remove(good.c_str());
        ::testing::internal::CaptureStdout();
        bool result = map_pixel_costs(nullptr, 8, 8, 64, 4, encoding_timer, c.adjusted.c_str(), c.raw.c_str());
        std::string console = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(boxes.size(), c.timed) << c.what;
        EXPECT_EQ(console, c.console) << c.what;
        EXPECT_EQ(file_size(missing), -1);
    }
    // The map that could be opened was written whole: header and 2 x 2 bytes.
    EXPECT_EQ(file_size(good), long(std::string("P5\n2 2\n255\n").size() + 4));
}

#ifndef _WIN32
// A named pipe at a map's name blocked the open until something read it; a
// link to /dev/zero took every byte. Both are refused before any timing.
TEST(map_pixel_costs, maps_that_are_not_regular_files_stop_the_run_at_once) {
    std::string pipe = scratch_path("pipe.ppm"), zero = scratch_path("zero.ppm"), raw = scratch_path("raw.ppm");
    std::remove(pipe.c_str());
    std::remove(zero.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    for (const std::string& map : {pipe, zero}) {
        boxes.clear();
        ::testing::internal::CaptureStdout();
        bool result = map_pixel_costs(nullptr, 8, 8, 64, 4, encoding_timer, map.c_str(), raw.c_str());
        std::string console = ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(result) << map;
        EXPECT_EQ(boxes.size(), 0u) << map;
        EXPECT_EQ(console, "Cannot open '" + map + "' for writing (not a regular file): pixel benchmark stopped.\n");
    }
    std::remove(pipe.c_str());
    std::remove(zero.c_str());
}

// A map that stops taking bytes part-way (a full disk; here a file size
// limit) ends the run at the first row that cannot be kept.
TEST(map_pixel_costs, a_map_that_cannot_be_kept_stops_the_run) {
    std::string adjusted = scratch_path("limited.ppm"), raw = scratch_path("limited_raw.ppm");
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    // Room for the captured console, not for a row of 1024 regions.
    struct rlimit limit = {512, old_limit.rlim_max};
    boxes.clear();
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool result = map_pixel_costs(nullptr, 4096, 8, 64, 4, encoding_timer, adjusted.c_str(), raw.c_str());
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::string console = ::testing::internal::GetCapturedStdout();
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(result);
    EXPECT_EQ(boxes.size(), 1u + 1024u);  // the base, then the first row
    EXPECT_EQ(console, "Base time per display call is 0.000 ms\nCannot write '" + adjusted +
                           "' (File too large): pixel benchmark stopped.\n");
}
#endif

// Nested entries come from the timed frames themselves: they must return at
// once, without reading the viewport or starting a second benchmark (which
// would end the process with status 0).
TEST(run_pixel_benchmark, later_entries_return_at_once) {
    for (int entries : {1, 7, INT_MAX - 1, INT_MAX}) {
        pixelbench_entries = entries;
        EXPECT_EXIT(
            {
                run_pixel_benchmark(nullptr, 64, 4);
                std::fprintf(stderr, "returned with %d", pixelbench_entries);
                std::exit(3);
            },
            ::testing::ExitedWithCode(3),
            "returned with " + std::to_string(entries == INT_MAX ? INT_MAX : entries + 1));
    }
    pixelbench_entries = 0;
}

// time_region's median, against a clock that makes each of the five
// measurements one call of a scripted length.
const double measured[5] = {0.5, 0.2, 0.4, 0.15, 0.3};
int measurement = 0;
double now = 0.0;
double scripted_clock() { return now; }
void scripted_frame() { now += measured[measurement++ % 5]; }

TEST(time_region, gives_the_median_of_five_measurements) {
    timing_clock = scripted_clock;
    measurement = 0;
    float t = time_region(scripted_frame, 0, 0, 64, 64);
    timing_clock = monotonic_seconds;
    EXPECT_EQ(measurement, 5);
    EXPECT_FLOAT_EQ(t, 0.3f);
    EXPECT_EQ(timed_function, scripted_frame);
}

}  // namespace

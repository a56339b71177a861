// The frame-rate window, the title and preset lines, the benchmark log row
// and the exit status passed on after the last row.
#include <gtest/gtest.h>

#include <cfloat>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame_report.h"
#include "temp_folder.h"

namespace {

void reset_window() {
    frame_count = 0;
    report_frames = 0;
    report_time = 0.0;
}

}  // namespace

TEST(frame_window, reports_only_after_more_than_half_a_second) {
    reset_window();
    double s = -1.0;
    for (double t : {0.1, 0.2, 0.3, 0.4}) EXPECT_FALSE(count_frame(t, &s)) << t;
    // At 0.5 exactly the window is not over yet.
    EXPECT_FALSE(count_frame(0.5, &s));
    EXPECT_TRUE(count_frame(0.6, &s));
    EXPECT_DOUBLE_EQ(s, 0.6 / 6);
    EXPECT_EQ(report_frames, 6);
    EXPECT_DOUBLE_EQ(report_time, 0.6);
    // The next window starts at 0.6 and holds only the frames after it.
    EXPECT_FALSE(count_frame(1.1, &s));
    EXPECT_TRUE(count_frame(1.2, &s));
    EXPECT_DOUBLE_EQ(s, 0.3);
}

TEST(frame_window, one_long_frame_is_its_own_window) {
    reset_window();
    double s = 0.0;
    EXPECT_TRUE(count_frame(3.0, &s));  // first frame, with the program build and texture loads
    EXPECT_DOUBLE_EQ(s, 3.0);
}

TEST(report_text, bench_rows) {
    struct row_case {
        int row, width, height;
        double frame_seconds;
        const char* expected;
    } cases[] = {
        {1, 1280, 720, 1.0 / 60, "1\t1280x720\t\t60.00\t16.66667\t18.084\n"},
        {0, 64, 48, 0.25, "0\t64x48\t\t4.00\t250.00000\t81380.208\n"},
        {4, 1920, 1080, 0.002, "4\t1920x1080\t\t500.00\t2.00000\t0.965\n"},
    };
    for (const row_case& c : cases) {
        char buffer[256];
        int length = format_bench_row(buffer, sizeof buffer, c.row, c.width, c.height, c.frame_seconds);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(length, int(std::strlen(c.expected)));
    }
}

TEST(report_text, altitude_in_km) {
    struct altitude_case {
        float radius;
        double km;
    } cases[] = {
        {1.0f, 0.0},
        {1.0f + 1.0f / 6371.0f, 1.0},
        {2.0f, 6371.0},
        {0.9f, -637.1},
    };
    for (const altitude_case& c : cases) EXPECT_NEAR(altitude_km(c.radius), c.km, 0.01) << c.radius;
}

TEST(report_text, title_line_at_the_start_pose) {
    vec3 start(-0.467287f, -0.223999f, 0.868115f);
    char buffer[256];
    format_title_line(buffer, sizeof buffer, 0.02, altitude_km(length(start)));
    EXPECT_STREQ(buffer, "Kestrova: 50.0 fps, 20.0 ms/frame (70.2 km)");
}

TEST(report_text, title_line_never_overruns_its_buffer) {
    char small[16];
    int full = format_title_line(small, sizeof small, 1.0 / 30, FLT_MAX);
    EXPECT_EQ(std::strlen(small), sizeof small - 1);
    EXPECT_STREQ(small, "Kestrova: 30.0 ");
    EXPECT_GT(full, int(sizeof small));
    // The largest altitude a float can hold still fits the buffer the report uses.
    char report[256];
    EXPECT_LT(format_title_line(report, sizeof report, 1e-9, FLT_MAX), int(sizeof report));
}

TEST(report_text, camera_preset_reproduces_the_start_pose) {
    char buffer[512];
    format_camera_preset(buffer, sizeof buffer, vec3(-0.467287f, -0.223999f, 0.868115f),
                         vec3(0.177043f, -0.919557f, -0.350815f));
    EXPECT_STREQ(buffer,
                 "Caprel: camera=vec3(-0.467287,-0.223999,0.868115); "
                 "camera_orient.z=vec3(0.177043,-0.919557,-0.350815);\n");
}

TEST(report_text, exit_status_is_the_commands_own) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no cat: the log is shown by print_file, whose status is its own";
#else
    struct status_case {
        int system_result, exit_status;
    } cases[] = {
        {0, 0},
        {1 << 8, 1},        // cat failed: raw 256 would wrap to 0
        {127 << 8, 127},    // no cat on the system
        {SIGKILL, 128 + SIGKILL},
        {SIGPIPE, 128 + SIGPIPE},
        {-1, 1},            // no shell could be started
    };
    for (const status_case& c : cases)
        EXPECT_EQ(command_exit_status(c.system_result), c.exit_status) << c.system_result;
#endif
}

TEST(report_text, print_file_copies_the_log_byte_for_byte) {
    std::string folder = make_temp_folder("kestrova-report");
    ASSERT_NE(folder, "");
    std::string log = folder + "/bench.txt";
    // Rows as the benchmark writes them, and a last one cut short: no line end
    // may be added or changed on the way, on any platform.
    const std::string rows = "0\t64x48\t\t50.00\t20.00000\t6510.417\n1\t64x48\t\t\r\n\x1a end";
    std::FILE* file = std::fopen(log.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(rows.data(), 1, rows.size(), file);
    std::fclose(file);

    std::string shown_path = folder + "/shown";
    std::FILE* shown = std::fopen(shown_path.c_str(), "w+b");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(print_file(log.c_str(), shown), 0);
    std::rewind(shown);
    std::string copy(rows.size() + 16, '\0');
    copy.resize(std::fread(&copy[0], 1, copy.size(), shown));
    EXPECT_EQ(copy, rows);

    // Nothing to show, or nowhere to show it: status 1.
    EXPECT_EQ(print_file((folder + "/missing.txt").c_str(), shown), 1);
    std::FILE* read_only = std::fopen(log.c_str(), "rb");
    ASSERT_NE(read_only, nullptr);
    EXPECT_EQ(print_file(log.c_str(), read_only), 1);
    std::fclose(read_only);
    std::fclose(shown);
    remove_tree(folder);
}

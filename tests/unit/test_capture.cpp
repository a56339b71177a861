// The capture schedule ('p' one image per press, 'm' 24 per second, 'p'
// stops) and the image files it produces.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture_schedule.h"
#include "ppm_file.h"
#include "temp_folder.h"

namespace {

const unsigned char p_key = 'p', m_key = 'm';

struct schedule_fixture : ::testing::Test {
    bool keys[256] = {};
    void SetUp() override {
        recording = false;
        last_capture_time = 0.0;
    }
    // Frames every dt seconds from start, count of them; returns the indices captured.
    std::vector<int> run_frames(double start, double dt, int count) {
        std::vector<int> captured;
        for (int i = 0; i < count; ++i)
            if (advance_capture_schedule(keys, start + i * dt)) captured.push_back(i);
        return captured;
    }
};

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string scratch_folder() { return make_temp_folder("kestrova-capture"); }

}  // namespace

TEST_F(schedule_fixture, single_frame_cases) {
    const double slot = capture_interval;
    struct frame_case {
        const char* what;
        bool recording_before;
        double last_before;
        bool p, m;
        double frame_time;
        bool captured, recording_after;
        double last_after;
    } cases[] = {
        {"no keys, not recording", false, 0.0, false, false, 5.0, false, false, 0.0},
        {"p", false, 1.0, true, false, 5.0, true, false, 5.0},
        {"m starts a schedule at this frame", false, 1.0, false, true, 5.0, true, true, 5.0},
        {"p and m together", false, 1.0, true, true, 5.0, true, false, 5.0},
        {"slot passed: advance by one slot only", true, 1.0, false, false, 2.0, true, true, 1.0 + slot},
        {"slot exactly now is not yet due", true, 0.0, false, false, slot, false, true, 0.0},
        {"m held while recording keeps the anchor", true, 1.0, false, true, 1.01, false, true, 1.0},
        {"p stops, frame not due", true, 1.0, true, false, 1.01, false, false, 1.0},
        {"p stops, frame due", true, 1.0, true, false, 1.05, true, false, 1.0 + slot},
    };
    for (const frame_case& c : cases) {
        recording = c.recording_before;
        last_capture_time = c.last_before;
        keys[p_key] = c.p;
        keys[m_key] = c.m;
        EXPECT_EQ(advance_capture_schedule(keys, c.frame_time), c.captured) << c.what;
        EXPECT_EQ(recording, c.recording_after) << c.what;
        EXPECT_DOUBLE_EQ(last_capture_time, c.last_after) << c.what;
        EXPECT_FALSE(keys[p_key]) << c.what;
        EXPECT_EQ(keys[m_key], c.m) << c.what;  // m is left as the keyboard set it
    }
}

TEST_F(schedule_fixture, held_p_gives_one_image_per_press) {
    keys[p_key] = true;
    EXPECT_EQ(run_frames(0.0, 0.016, 120), std::vector<int>{0});
    // A new press (a new key-down event) gives the next image.
    keys[p_key] = true;
    EXPECT_EQ(run_frames(2.0, 0.016, 10), std::vector<int>{0});
}

TEST_F(schedule_fixture, recording_at_60_fps_saves_24_images_a_second) {
    for (bool hold_m : {false, true}) {
        SetUp();
        keys[m_key] = true;
        std::vector<int> captured;
        for (int i = 0; i < 61; ++i) {  // frames 0 .. 0.99 s at about 60 per second
            if (advance_capture_schedule(keys, 10.0 + i * 0.0165)) captured.push_back(i);
            if (!hold_m) keys[m_key] = false;
        }
        ASSERT_EQ(captured.size(), 24u) << "m held: " << hold_m;
        EXPECT_EQ(captured.front(), 0);
        // Never two frames in a row at 60 fps: the schedule, not the frames, sets the pace.
        for (std::size_t i = 1; i < captured.size(); ++i)
            EXPECT_GE(captured[i] - captured[i - 1], 2) << "m held: " << hold_m;
    }
}

TEST_F(schedule_fixture, slow_frames_fall_behind_then_catch_up) {
    keys[m_key] = true;
    advance_capture_schedule(keys, 0.0);
    keys[m_key] = false;
    // Four frames a second for one second: every frame is saved.
    EXPECT_EQ(run_frames(0.25, 0.25, 4), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_DOUBLE_EQ(last_capture_time, 4 * capture_interval);
    // Then about 60 a second: frames are saved back to back until the
    // schedule reaches real time, then at its own pace.
    std::vector<int> fast = run_frames(1.01, 0.0165, 60);
    std::size_t back_to_back = 0;
    while (back_to_back < fast.size() && fast[back_to_back] == int(back_to_back)) ++back_to_back;
    EXPECT_GE(back_to_back, 10u);
    for (std::size_t i = back_to_back + 1; i < fast.size(); ++i) EXPECT_GE(fast[i] - fast[i - 1], 2);
    // Caught up: 1 + the slots that have passed by the last frame (1.9835 s).
    EXPECT_EQ(1 + 4 + fast.size(), 1u + 47u);
}

TEST_F(schedule_fixture, p_during_recording_ends_it) {
    keys[m_key] = true;
    advance_capture_schedule(keys, 0.0);
    keys[m_key] = false;
    EXPECT_EQ(run_frames(0.0165, 0.0165, 30).size(), 11u);
    keys[p_key] = true;
    run_frames(0.51, 0.0165, 1);
    EXPECT_FALSE(recording);
    EXPECT_TRUE(run_frames(0.53, 0.0165, 120).empty());
}

TEST_F(schedule_fixture, p_and_m_together_restart_on_the_next_frame) {
    keys[p_key] = keys[m_key] = true;
    // Recording ends on the first frame and starts again on the next while m is held.
    EXPECT_EQ(run_frames(0.0, 0.0165, 3), (std::vector<int>{0, 1}));
    EXPECT_TRUE(recording);
    EXPECT_DOUBLE_EQ(last_capture_time, 0.0165);
}

TEST(capture_files, names) {
    struct name_case {
        int index;
        const char* name;
    } cases[] = {{0, "image00000.ppm"}, {42, "image00042.ppm"}, {99999, "image99999.ppm"},
                 {100000, "image100000.ppm"}};
    for (const name_case& c : cases) {
        char name[32];
        capture_file_name(name, sizeof name, c.index);
        EXPECT_STREQ(name, c.name);
    }
}

TEST(capture_files, ppm_holds_header_and_rows_unchanged) {
    std::string folder = scratch_folder();
    ASSERT_NE(folder, "");
    // 3 x 2, bottom row first as read back: the bytes go out in the same order.
    const unsigned char pixels[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    std::string path = folder + "/small.ppm";
    ASSERT_TRUE(write_ppm(path.c_str(), 3, 2, pixels));
    EXPECT_EQ(read_file(path), std::string("P6\n3 2\n255\n") + std::string(pixels, pixels + 18));

    std::string empty = folder + "/empty.ppm";
    ASSERT_TRUE(write_ppm(empty.c_str(), 0, 90, nullptr));
    EXPECT_EQ(read_file(empty), "P6\n0 90\n255\n");

    std::vector<unsigned char> frame(1280 * 720 * 3, 7);
    std::string large = folder + "/large.ppm";
    ASSERT_TRUE(write_ppm(large.c_str(), 1280, 720, frame.data()));
    std::string bytes = read_file(large);
    EXPECT_EQ(bytes.size(), 2764816u);
    EXPECT_EQ(bytes.substr(0, 16), "P6\n1280 720\n255\n");

    // Writing over an earlier file replaces it completely.
    ASSERT_TRUE(write_ppm(large.c_str(), 3, 2, pixels));
    EXPECT_EQ(read_file(large).size(), 11u + 18u);
    for (const std::string& p : {path, empty, large}) std::remove(p.c_str());
    remove_tree(folder);
}

TEST(capture_files, unwritable_file_is_reported) {
    std::string folder = scratch_folder();
    ASSERT_NE(folder, "");
    const unsigned char pixel[3] = {0, 0, 0};
    // A directory where the file should go: fails even for root.
    std::string blocked = folder + "/image00000.ppm";
    ASSERT_TRUE(make_folder(blocked));
    EXPECT_FALSE(write_ppm(blocked.c_str(), 1, 1, pixel));
    EXPECT_FALSE(write_ppm((folder + "/missing/image00001.ppm").c_str(), 1, 1, pixel));
    remove_tree(blocked);
    remove_tree(folder);
}

#ifdef _WIN32
TEST(capture_files, full_disk_is_reported) {
    GTEST_SKIP() << "a full disk is made here with a file size limit, which Windows lacks";
}
TEST(capture_files, only_regular_files_are_written) {
    GTEST_SKIP() << "no named pipes or device links among Windows file paths";
}
#else
// A file that stops taking bytes part-way (a full disk; here a file size limit).
TEST(capture_files, full_disk_is_reported) {
    std::string folder = scratch_folder();
    ASSERT_NE(folder, "");
    std::vector<unsigned char> frame(64 * 48 * 3, 1);
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, old_limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool written = write_ppm((folder + "/image00000.ppm").c_str(), 64, 48, frame.data());
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(written);
    remove_tree(folder);
}

// A named pipe at the frame's name blocked the frame loop until something
// read it; a link to a device swallowed the frame, reported as written.
TEST(capture_files, only_regular_files_are_written) {
    std::string folder = scratch_folder();
    ASSERT_NE(folder, "");
    std::string pipe = folder + "/image00000.ppm", zero = folder + "/image00001.ppm",
                linked = folder + "/image00002.ppm", target = folder + "/kept.ppm";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    std::FILE* old = std::fopen(target.c_str(), "wb");
    ASSERT_NE(old, nullptr);
    std::fputs("an older, longer file than the frame", old);
    std::fclose(old);
    ASSERT_EQ(symlink(target.c_str(), linked.c_str()), 0);
    const unsigned char pixel[3] = {1, 2, 3};
    EXPECT_FALSE(write_ppm(pipe.c_str(), 1, 1, pixel));
    EXPECT_FALSE(write_ppm(zero.c_str(), 1, 1, pixel));
    // A link to a regular file writes that file, replacing what it held.
    EXPECT_TRUE(write_ppm(linked.c_str(), 1, 1, pixel));
    std::ifstream in(target, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string("P6\n1 1\n255\n\x01\x02\x03"));
    remove_tree(folder);
}
#endif

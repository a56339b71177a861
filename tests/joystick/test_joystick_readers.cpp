// Reader threads over fake devices: reports from two devices reach the
// tables, a device that does not open stays silent and its thread ends, and
// discovery runs once however many queries follow.
#include "fake_hid_access.h"
#include "joystick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

TEST(joystick_readers, two_devices_report_and_a_closed_one_stays_silent)
{
    int pad0 = fake_hid_add("/fake/pad0", true);
    fake_hid_add("/fake/locked", false);  // between the two: discovery goes past it
    int pad1 = fake_hid_add("/fake/pad1", true);
    ASSERT_GE(pad0, 0);
    ASSERT_GE(pad1, 0);

    stdout_capture output;
    output.start();
    // The first query starts the readers and returns at once, before any report.
    EXPECT_EQ(joystick_axis(1, "X move"), 0.0f);
    EXPECT_EQ(fake_hid_path_queries(), 4);  // three devices, then the end of the list
    EXPECT_EQ(fake_hid_threads_started(), 3);

    fake_hid_send(pad0, {0x01, 0x00, 0x80, 0x80, 0x80, 0x01, 0x00});
    EXPECT_TRUE(eventually([] { return joystick_axis(1, "X move") == -1.0f; }));
    EXPECT_TRUE(eventually([] { return joystick_button(1, "") == 1; }));

    fake_hid_send(pad1, {0x01, 0x80, 0xFF, 0x80, 0x80, 0x80, 0x00});
    EXPECT_TRUE(eventually([] { return joystick_axis(2, "Y move") == 0.9921875f; }));
    EXPECT_TRUE(eventually([] { return joystick_button(8, "Z down") == 1; }));
    // Both write the same entries: the last writer's buttons hold, and axis 1 now reads centred.
    EXPECT_EQ(joystick_button(1, ""), 0);
    EXPECT_EQ(joystick_axis(1, "X move"), 0.0f);

    EXPECT_TRUE(eventually([] { return fake_hid_thread_ended("/fake/locked"); }));
    EXPECT_FALSE(fake_hid_thread_ended("/fake/pad0"));
    EXPECT_FALSE(fake_hid_thread_ended("/fake/pad1"));

    for (int i = 0; i < 1000; ++i) {
        joystick_axis(i % 40 - 4, "");
        joystick_button(i % 40 - 4, "");
    }
    EXPECT_EQ(fake_hid_path_queries(), 4);
    EXPECT_EQ(fake_hid_threads_started(), 3);

    std::istringstream text(output.stop());
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Successfully opened USB device '/fake/pad0' for joystick input",
                         "Successfully opened USB device '/fake/pad1' for joystick input",
                     }));
}

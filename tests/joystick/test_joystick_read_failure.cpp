// A device whose reads start failing, as when it is unplugged: the buttons
// are released, the axes keep their last values, and the reader retries
// with a pause instead of spinning.
#include "fake_hid_access.h"
#include "joystick.h"
#include "joystick_reader.h"

#include <gtest/gtest.h>

TEST(joystick_read_failure, releases_buttons_and_retries_slowly)
{
    int pad = fake_hid_add("/fake/pad", true);
    ASSERT_GE(pad, 0);
    joystick_button(7, "Z up");

    fake_hid_send(pad, {0x01, 0x00, 0x80, 0x80, 0x80, 0xC0, 0x00});
    ASSERT_TRUE(eventually([] { return joystick_button(7, "Z up") == 1 && joystick_button(8, "Z down") == 1; }));
    EXPECT_EQ(joystick_axis(1, "X move"), -1.0f);
    EXPECT_TRUE(fake_hid_failed_reads("/fake/pad").empty());

    fake_hid_unplug(pad);
    EXPECT_TRUE(eventually([] { return joystick_button(7, "Z up") == 0 && joystick_button(8, "Z down") == 0; }));
    EXPECT_EQ(joystick_axis(1, "X move"), -1.0f);

    // The reader goes on reading after each failure, but only after a pause.
    ASSERT_TRUE(eventually([] { return fake_hid_failed_reads("/fake/pad").size() >= 4; }));
    auto reads = fake_hid_failed_reads("/fake/pad");
    for (size_t i = 1; i < reads.size(); ++i)
        EXPECT_GE(reads[i] - reads[i - 1], std::chrono::milliseconds(joystick_failed_read_pause_ms - 5))
            << "between failed reads " << i - 1 << " and " << i;
    EXPECT_FALSE(fake_hid_thread_ended("/fake/pad"));
}

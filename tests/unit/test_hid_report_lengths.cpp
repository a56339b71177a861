// Joystick reads of every length a 16-byte read can return: only 7 and 14
// bytes with report ID 1 move the axes; every other length clears the buttons
// and leaves the axes, and none reads past the 16-byte buffer. The tables are
// read directly, so no device discovery runs.
#include <gtest/gtest.h>

#include <memory>

#include "joystick_reader.h"

TEST(hid_report_lengths, only_seven_and_fourteen_bytes_are_decoded) {
    // Exactly 16 bytes on the heap: an overread shows under AddressSanitizer.
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[16]);
    const unsigned char report[16] = {0x01, 0x00, 0xFF, 0x40, 0xC0, 0xFF, 0x00, 0x01,
                                      0x80, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int count = 0; count <= 16; ++count) {
        SCOPED_TRACE(count);
        const unsigned char centred[7] = {0x01, 0x80, 0x80, 0x80, 0x80, 0x00, 0x00};
        std::copy(centred, centred + 7, buffer.get());
        decode_report(7, buffer.get());
        ASSERT_EQ(joystick_axes[1].load(), 0.0f);

        std::copy(report, report + 16, buffer.get());
        decode_report(count, buffer.get());
        bool accepted = count == 7 || count == 14;
        EXPECT_EQ(joystick_axes[1].load(), accepted ? -1.0f : 0.0f);
        EXPECT_EQ(joystick_axes[2].load(), accepted ? 0.9921875f : 0.0f);
        EXPECT_EQ(joystick_axes[3].load(), accepted ? 0.5f : 0.0f);
        EXPECT_EQ(joystick_axes[4].load(), accepted ? -0.5f : 0.0f);
        for (int k = 1; k < 32; ++k) EXPECT_EQ(joystick_buttons[k].load(), accepted && k <= 8 ? 1 : 0) << k;
        EXPECT_EQ(joystick_buttons[0].load(), 0);
    }
}

// Decoding of single reads into the axis and button tables, and the bounds of
// the accessors. No fake device is added, so discovery finds nothing and only
// these decode_report calls write the tables.
#include "joystick.h"
#include "joystick_reader.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;

// A report that leaves every decoded entry at a value no case produces:
// axes 1..4 = -0.875, -0.75, -0.5 (byte 4), -0.625 (byte 3); buttons 1..8 held.
const bytes earlier = {0x01, 0x10, 0x20, 0x30, 0x40, 0xFF, 0x00};
const float earlier_axes[4] = {-0.875f, -0.75f, -0.5f, -0.625f};

struct decode_case {
    const char* name;
    bytes report;
    int count;           // bytes the read delivered
    bool accepted;
    float axes[4];       // axes 1..4 afterwards, when accepted
    unsigned buttons;    // buttons 1..8 as bits afterwards
};

void expect_tables(const float axes[4], unsigned buttons, const char* name)
{
    SCOPED_TRACE(name);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(joystick_axis(i + 1, "test"), axes[i]) << "axis " << i + 1;
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(joystick_button(k, "test"), (buttons >> (k - 1)) & 1u) << "button " << k;
    for (int k = 9; k < 32; ++k) EXPECT_EQ(joystick_button(k, "test"), 0) << "button " << k;
    EXPECT_EQ(joystick_button(0, "test"), 0);
}

TEST(joystick_decode, reads_into_tables)
{
    const decode_case cases[] = {
        {"centred sticks, buttons 1 and 7", {0x01, 0x80, 0x80, 0x80, 0x80, 0x41, 0x00}, 7, true,
         {0.0f, 0.0f, 0.0f, 0.0f}, 0x41},
        {"extremes, look axes crossed", {0x01, 0x00, 0xFF, 0x40, 0xC0, 0x00, 0x00}, 7, true,
         {-1.0f, 0.9921875f, 0.5f, -0.5f}, 0x00},
        {"14-byte read, tail ignored",
         {0x01, 0x00, 0xFF, 0x40, 0xC0, 0x82, 0x00, 0x01, 0x80, 0x80, 0x80, 0x80, 0xFF, 0xFF}, 14, true,
         {-1.0f, 0.9921875f, 0.5f, -0.5f}, 0x82},
        {"report ID 2", {0x02, 0x80, 0x80, 0x80, 0x80, 0x41, 0x00}, 7, false, {}, 0},
        {"6-byte read", {0x01, 0x80, 0x80, 0x80, 0x80, 0x41}, 6, false, {}, 0},
        {"8-byte read", {0x01, 0x80, 0x80, 0x80, 0x80, 0x41, 0x00, 0x00}, 8, false, {}, 0},
        // The buffer still holds a good report from before; the count alone rejects it.
        {"failed read", {0x01, 0x80, 0x80, 0x80, 0x80, 0x41, 0x00}, 0, false, {}, 0},
    };
    for (const decode_case& c : cases) {
        decode_report(int(earlier.size()), earlier.data());
        expect_tables(earlier_axes, 0xFF, "earlier report");
        bytes buffer = c.report;
        buffer.resize(16, 0xEE);
        decode_report(c.count, buffer.data());
        expect_tables(c.accepted ? c.axes : earlier_axes, c.buttons, c.name);
    }
}

TEST(joystick_decode, accessors_outside_the_decoded_entries_read_zero)
{
    decode_report(int(earlier.size()), earlier.data());
    struct { int index; float axis; unsigned char button; } cases[] = {
        {INT_MIN, 0.0f, 0}, {-1, 0.0f, 0}, {0, 0.0f, 0}, {4, -0.625f, 1}, {5, 0.0f, 1},
        {8, 0.0f, 1}, {9, 0.0f, 0}, {31, 0.0f, 0}, {32, 0.0f, 0}, {INT_MAX, 0.0f, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joystick_axis(c.index, "test"), c.axis) << "index " << c.index;
        EXPECT_EQ(joystick_button(c.index, "test"), c.button) << "index " << c.index;
    }
}

}  // namespace

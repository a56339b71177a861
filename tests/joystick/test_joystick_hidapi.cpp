// The hidapi backend on the machine running the tests, and the report
// descriptor check it uses to supply the report ID of unnumbered devices.
#include "hid_access.h"
#include "hid_descriptor.h"
#include "joystick.h"
#include "joystick_reader.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(joystick_hidapi, without_devices_every_query_reads_zero)
{
    // A machine with HID devices would start readers that write the tables.
    std::string first = hid_device_path(0);
    if (!first.empty()) GTEST_SKIP() << "this machine has HID devices, first " << first;
    for (int round = 0; round < 3; ++round)
        for (int index = -1; index <= 32; ++index) {
            EXPECT_EQ(joystick_axis(index, "test"), 0.0f) << "axis " << index;
            EXPECT_EQ(joystick_button(index, "test"), 0) << "button " << index;
        }
    EXPECT_EQ(hid_device_path(0), "");
    EXPECT_EQ(hid_device_path(-1), "");
}

TEST(joystick_hidapi, a_path_that_does_not_open_ends_the_reader_silently)
{
    // Paths come from hid_enumerate, so only hidraw nodes are ever opened; one
    // that has gone away since the listing fails like this.
    for (const char* path : {"/dev/hidraw-kestrova-absent", "/dev/hidraw999"}) {
        EXPECT_EQ(hid_access_open(path), nullptr) << path;
        char* copy = new char[std::strlen(path) + 1];
        std::strcpy(copy, path);
        stdout_capture output;
        output.start();
        joystick_reader(copy);  // returns, freeing copy
        EXPECT_EQ(output.stop(), "") << path;
    }
}

TEST(hid_descriptor, finds_report_id_items_only_at_item_boundaries)
{
    using bytes = std::vector<unsigned char>;
    struct { const char* name; bytes descriptor; bool numbered; } cases[] = {
        {"empty", {}, false},
        // Usage Page (Generic Desktop), Usage (Joystick), Collection, Report ID 1, ...
        {"joystick with report ID 1", {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x85, 0x01, 0x09, 0x30, 0xC0}, true},
        {"joystick without report IDs", {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x09, 0x30, 0xC0}, false},
        // Logical Maximum 0x0085 holds the Report ID prefix as data.
        {"0x85 inside item data", {0x05, 0x01, 0xA1, 0x01, 0x26, 0x85, 0x00, 0xC0}, false},
        // A 4-byte item, then a long item whose data looks like a Report ID item.
        {"0x85 inside 4-byte and long items", {0x27, 0x85, 0x01, 0x85, 0x01, 0xFE, 0x02, 0x10, 0x85, 0x01}, false},
        {"report ID after a long item", {0xFE, 0x01, 0x10, 0x85, 0x85, 0x02}, true},
        {"truncated long item", {0x05, 0x01, 0xFE}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hid_descriptor_has_report_ids(c.descriptor.data(), int(c.descriptor.size())), c.numbered)
            << c.name;
}

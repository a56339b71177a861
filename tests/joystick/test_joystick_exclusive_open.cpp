// Windows: a device is opened for reading with no sharing before hidapi gets
// it, so a joystick that another program is reading does not open. Plain
// files stand in for devices (share modes work the same on them) and a fake
// hidapi opens them as hidapi does.
#include "hid_access.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

extern int fake_hidapi_opens;

namespace {

const unsigned char report[7] = {0x01, 0x80, 0x80, 0x80, 0x80, 0x41, 0x00};

// A fresh file holding one report: a device this program has opened keeps
// hidapi's handle, which would hold the next case's device.
std::string device_file(int n) {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::string path = std::string(folder) + "kestrova-hid-" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(n);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    if (file != INVALID_HANDLE_VALUE) {
        WriteFile(file, report, sizeof report, &written, nullptr);
        CloseHandle(file);
    }
    return written == sizeof report ? path : "";
}

}  // namespace

TEST(joystick_windows_open, a_device_another_program_reads_does_not_open) {
    const DWORD shared = FILE_SHARE_READ | FILE_SHARE_WRITE;
    struct {
        const char* held;  // by another handle, as another program would
        bool other;
        DWORD access, share;
        bool opens;
    } cases[] = {
        {"by nobody", false, 0, 0, true},
        {"for reading, shared (another program reading it through hidapi)", true, GENERIC_READ, shared, false},
        {"for reading and writing, shared", true, GENERIC_READ | GENERIC_WRITE, shared, false},
        {"for reading, with no sharing", true, GENERIC_READ, 0, false},
        // Listing devices opens them without access: that takes nothing.
        {"without read access (a device listing)", true, 0, shared, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        std::string path = device_file(n++);
        ASSERT_NE(path, "");
        HANDLE other = INVALID_HANDLE_VALUE;
        if (c.other) {
            other = CreateFileA(path.c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(other, INVALID_HANDLE_VALUE);
        }
        int opens_before = fake_hidapi_opens;
        hid_access_device* device = hid_access_open(path.c_str());
        EXPECT_EQ(device != nullptr, c.opens);
        // A device held by another program never reaches hidapi.
        EXPECT_EQ(fake_hidapi_opens - opens_before, c.opens ? 1 : 0);
        if (device) {
            unsigned char buffer[16] = {};
            ASSERT_EQ(hid_access_read(device, buffer, 16), 7);
            EXPECT_EQ(std::string(buffer, buffer + 7), std::string(report, report + 7));
        }
        if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    }
    EXPECT_EQ(hid_access_open("C:\\kestrova-no-such-device"), nullptr);
}

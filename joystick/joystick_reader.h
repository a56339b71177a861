// What lies behind the joystick accessors: the shared tables, the one-time
// discovery, the reader thread body and the decoding of one read. Exposed so
// the tests can drive them with a fake device layer.
#pragma once
#include <atomic>
#include <string>

struct hid_access_device;

// Written by the reader threads, read by the main thread. Each entry is one
// indivisible value; no ordering between entries is promised.
extern std::atomic<float> joystick_axes[32];          // only 1..4 are written
extern std::atomic<unsigned char> joystick_buttons[32];  // 1..31 rewritten per read, 0 or 1

// Pause after a failed read, so an unplugged device does not spin a core.
constexpr int joystick_failed_read_pause_ms = 100;

// Lists the present HID devices and starts one reader per device, once.
void start_joystick_readers();

// Path of the present HID device at index, or "" when there is none.
std::string hid_device_path(int index);

// Body of one reader thread; owns path (a new[] copy). Returns only when the
// device cannot be opened, after freeing path and printing nothing.
void joystick_reader(char* path);

// One blocking read of up to size bytes; 0 when the read fails.
int read_report(hid_access_device* device, unsigned char* buffer, int size);

// Publishes one read of count bytes into the tables. An accepted joystick
// report (7 or 14 bytes, report ID 1) sets axes 1..4 and the buttons; any
// other read keeps the axes and clears the buttons.
void decode_report(int count, const unsigned char* buffer);

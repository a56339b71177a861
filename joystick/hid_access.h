// The few HID device operations the joystick logic needs, one backend per
// platform (hid_access_hidapi.cpp here; the tests link a fake). Nothing in the
// logic includes a platform header; it reaches devices only through these.
#pragma once
#include <string>

// An open device; each backend defines it.
struct hid_access_device;

// Path of the present HID device at position index (0, 1, 2, ...) of a stable
// listing made afresh on each call, each device listed once; "" past the end.
std::string hid_access_path(int index);

// Opens the device for reading; nullptr if it cannot be opened.
hid_access_device* hid_access_open(const char* path);

// Blocks until the device delivers an input report, then stores up to size
// bytes, report ID first (0 for a device without numbered reports). Returns
// the byte count, or 0 when the read fails.
int hid_access_read(hid_access_device* device, unsigned char* buffer, int size);

// Runs body(path) on a new detached thread. False if no thread could be made,
// in which case path stays the caller's.
bool hid_access_start_thread(void (*body)(char* path), char* path);

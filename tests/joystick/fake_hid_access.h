// A fake HID device layer for the joystick tests. Each device that opens is
// a queue of reports in the process: every send on the test's end is one
// report, and a read blocks until one comes, like a device. Unplugging the
// device makes every further read fail. No sockets or pipes, so it runs the
// same on Linux and Windows.
#pragma once
#include "test_support.h"

#include <chrono>
#include <string>
#include <vector>

// Adds a device at the next index. Returns the test's end (a handle for
// fake_hid_send and fake_hid_unplug), or -1 for a device that refuses to
// open. Call before the first joystick query.
int fake_hid_add(const char* path, bool opens);

// Sends one report of count bytes to a device's test end.
void fake_hid_send(int end, std::vector<unsigned char> report);

// From now on every read of the device fails, as when it is pulled out.
void fake_hid_unplug(int end);

int fake_hid_path_queries();    // calls to hid_access_path so far
int fake_hid_threads_started(); // calls to hid_access_start_thread so far
bool fake_hid_thread_ended(const std::string& path);
std::vector<std::chrono::steady_clock::time_point> fake_hid_failed_reads(const std::string& path);

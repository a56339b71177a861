// A fake HID device layer for the joystick tests. Each device that opens is
// one end of a SOCK_SEQPACKET socket pair: every send on the test's end is one
// report, and a read blocks until one comes, like a device. Closing the test's
// end makes every further read fail, like an unplugged device.
#pragma once
#include "test_support.h"

#include <chrono>
#include <string>
#include <vector>

// Adds a device at the next index. Returns the test's end of the pair, or -1
// for a device that refuses to open. Call before the first joystick query.
int fake_hid_add(const char* path, bool opens);

// Sends one report of count bytes to a device's test end.
void fake_hid_send(int fd, std::vector<unsigned char> report);

int fake_hid_path_queries();    // calls to hid_access_path so far
int fake_hid_threads_started(); // calls to hid_access_start_thread so far
bool fake_hid_thread_ended(const std::string& path);
std::vector<std::chrono::steady_clock::time_point> fake_hid_failed_reads(const std::string& path);

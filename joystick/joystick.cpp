// Joystick logic: one-time discovery, one reader thread per HID device, report
// decoding into lock-free tables, and the accessors the camera reads each
// frame. Devices are reached only through hid_access.h.
#include "joystick.h"
#include "joystick_reader.h"
#include "hid_access.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

static_assert(std::atomic<float>::is_always_lock_free, "axis entries must be lock-free");
static_assert(std::atomic<unsigned char>::is_always_lock_free, "button entries must be lock-free");

std::atomic<float> joystick_axes[32];
std::atomic<unsigned char> joystick_buttons[32];

// Touched only on the main thread.
static bool joysticks_started = false;

void start_joystick_readers()
{
    if (joysticks_started) return;
    // Set first: discovery never runs twice, not even from a query made while it runs.
    joysticks_started = true;
    for (int index = 0;; ++index) {
        std::string path = hid_device_path(index);
        if (path.empty()) break;
        char* copy = new char[path.size() + 1];
        std::memcpy(copy, path.c_str(), path.size() + 1);
        if (!hid_access_start_thread(joystick_reader, copy)) delete[] copy;
    }
}

std::string hid_device_path(int index)
{
    return hid_access_path(index);
}

int read_report(hid_access_device* device, unsigned char* buffer, int size)
{
    int count = hid_access_read(device, buffer, size);
    if (count < 0 || count > size) return 0;
    return count;
}

static float axis_value(unsigned char byte)
{
    return float(byte * 0.0078125 - 1.0);
}

void decode_report(int count, const unsigned char* buffer)
{
    unsigned buttons = 0;
    if ((count == 7 || count == 14) && buffer[0] == 1) {
        // Axes 3 and 4 come crossed: axis 3 from byte 4, axis 4 from byte 3.
        joystick_axes[1].store(axis_value(buffer[1]), std::memory_order_relaxed);
        joystick_axes[2].store(axis_value(buffer[2]), std::memory_order_relaxed);
        joystick_axes[3].store(axis_value(buffer[4]), std::memory_order_relaxed);
        joystick_axes[4].store(axis_value(buffer[3]), std::memory_order_relaxed);
        buttons = buffer[5];
    }
    for (int k = 1; k < 32; ++k)
        joystick_buttons[k].store((buttons >> (k - 1)) & 1u, std::memory_order_relaxed);
}

void joystick_reader(char* path)
{
    hid_access_device* device = hid_access_open(path);
    if (!device) {
        delete[] path;
        return;
    }
    printf("Successfully opened USB device '%s' for joystick input\n", path);
    fflush(stdout);
    // Reused for every read and never cleared: only the byte count says what is fresh.
    unsigned char buffer[16] = {};
    for (;;) {
        int count = read_report(device, buffer, 16);
        decode_report(count, buffer);
        if (count == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(joystick_failed_read_pause_ms));
    }
}

float joystick_axis(int index, const char*)
{
    start_joystick_readers();
    if (index < 0 || index > 31) return 0.0f;
    return joystick_axes[index].load(std::memory_order_relaxed);
}

unsigned char joystick_button(int index, const char*)
{
    start_joystick_readers();
    if (index < 0 || index > 31) return 0;
    return joystick_buttons[index].load(std::memory_order_relaxed);
}

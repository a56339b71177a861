// HID device access on hidapi: its hidraw backend on Linux, its Windows HID
// backend on Windows. Devices are listed through hid_enumerate (one path per
// device, sorted), opened with hid_open_path and read with blocking hid_read.
// On Windows a device is first opened for reading with no sharing: one that
// another program holds does not open.
#include "hid_access.h"
#include "hid_descriptor.h"

#include <hidapi.h>
#include <pthread.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h; winternl.h declares the NTSTATUS the HID headers use.
// The HID headers declare C functions without saying so.
#include <winternl.h>
extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

struct hid_access_device {
    hid_device* handle;
    bool numbered_reports;
};

// hidapi keeps one process-wide error text that hid_enumerate and
// hid_open_path replace; readers open their devices on their own threads
// while discovery goes on, so those calls take turns.
static std::mutex hidapi_calls;

std::string hid_access_path(int index)
{
    std::lock_guard<std::mutex> lock(hidapi_calls);
    static bool initialised = false;
    if (!initialised) {
        if (hid_init() != 0) return "";
        initialised = true;
    }
    // hidapi lists a device once per top-level usage: keep each path once,
    // in an order that does not depend on how the list was walked.
    std::vector<std::string> paths;
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* info = list; info; info = info->next)
        if (info->path && info->path[0]) paths.push_back(info->path);
    hid_free_enumeration(list);
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    if (index < 0 || index >= int(paths.size())) return "";
    return paths[index];
}

#ifdef _WIN32
// Windows puts a report ID before every report, 0 for a device without
// numbered reports, and hidapi drops that 0: as on hidraw, only devices with
// numbered reports deliver their ID. The parsed descriptor Windows keeps says
// which kind it is: every input item of a device without numbered reports has
// report ID 0. If it cannot be read, reports are passed on as they come.
// False for a device that cannot be opened for reading with no sharing: one
// that another program is reading (any handle with read access to it), and
// the keyboards and mice Windows keeps to itself, which hidapi would open
// without read access and every read of which fails. A joystick is read as
// this program's own; hidapi opens it for the reads once this handle is
// closed.
static bool readable_device(const char* path, bool& numbered)
{
    HANDLE handle = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    numbered = true;
    PHIDP_PREPARSED_DATA data = nullptr;
    HIDP_CAPS caps;
    if (HidD_GetPreparsedData(handle, &data) && HidP_GetCaps(data, &caps) == HIDP_STATUS_SUCCESS) {
        bool listed = false, any_id = false;
        std::vector<HIDP_BUTTON_CAPS> buttons(caps.NumberInputButtonCaps);
        USHORT count = caps.NumberInputButtonCaps;
        if (count && HidP_GetButtonCaps(HidP_Input, buttons.data(), &count, data) == HIDP_STATUS_SUCCESS)
            for (USHORT i = 0; i < count; ++i, listed = true) any_id = any_id || buttons[i].ReportID != 0;
        std::vector<HIDP_VALUE_CAPS> values(caps.NumberInputValueCaps);
        count = caps.NumberInputValueCaps;
        if (count && HidP_GetValueCaps(HidP_Input, values.data(), &count, data) == HIDP_STATUS_SUCCESS)
            for (USHORT i = 0; i < count; ++i, listed = true) any_id = any_id || values[i].ReportID != 0;
        if (listed) numbered = any_id;
    }
    if (data) HidD_FreePreparsedData(data);
    CloseHandle(handle);
    return true;
}
#else
// hidraw gives no report ID byte for a device without numbered reports; its
// descriptor says which kind it is. If the descriptor cannot be read, reports
// are passed on as they come.
static bool uses_numbered_reports(const char* path)
{
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    char sysfs[256];
    std::snprintf(sysfs, sizeof sysfs, "/sys/class/hidraw/%s/device/report_descriptor", name);
    FILE* file = std::fopen(sysfs, "rb");
    if (!file) return true;
    unsigned char descriptor[4096];
    size_t size = std::fread(descriptor, 1, sizeof descriptor, file);
    std::fclose(file);
    if (size == 0) return true;
    return hid_descriptor_has_report_ids(descriptor, int(size));
}
#endif

hid_access_device* hid_access_open(const char* path)
{
#ifdef _WIN32
    bool numbered = true;
    if (!readable_device(path, numbered)) return nullptr;
#endif
    hid_device* handle;
    {
        std::lock_guard<std::mutex> lock(hidapi_calls);
        handle = hid_open_path(path);
    }
    if (!handle) return nullptr;
#ifndef _WIN32
    bool numbered = uses_numbered_reports(path);
#endif
    return new hid_access_device{handle, numbered};
}

int hid_access_read(hid_access_device* device, unsigned char* buffer, int size)
{
    if (size < 2) return 0;
    if (device->numbered_reports) {
        int count = hid_read(device->handle, buffer, size_t(size));
        return count > 0 ? count : 0;
    }
    int count = hid_read(device->handle, buffer + 1, size_t(size - 1));
    if (count <= 0) return 0;
    buffer[0] = 0;
    return count + 1;
}

namespace {
struct thread_start {
    void (*body)(char*);
    char* path;
};
}

static void* run_thread(void* arg)
{
    thread_start start = *static_cast<thread_start*>(arg);
    delete static_cast<thread_start*>(arg);
    start.body(start.path);
    return nullptr;
}

bool hid_access_start_thread(void (*body)(char* path), char* path)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    thread_start* start = new thread_start{body, path};
    pthread_t thread;
    int result = pthread_create(&thread, &attr, run_thread, start);
    pthread_attr_destroy(&attr);
    if (result != 0) {
        delete start;
        return false;
    }
    return true;
}

// HID device access on hidapi's hidraw backend. Devices are listed through
// hid_enumerate (one path per device, sorted), opened with hid_open_path and
// read with blocking hid_read calls.
#include "hid_access.h"
#include "hid_descriptor.h"

#include <hidapi.h>
#include <pthread.h>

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

hid_access_device* hid_access_open(const char* path)
{
    hid_device* handle;
    {
        std::lock_guard<std::mutex> lock(hidapi_calls);
        handle = hid_open_path(path);
    }
    if (!handle) return nullptr;
    return new hid_access_device{handle, uses_numbered_reports(path)};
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

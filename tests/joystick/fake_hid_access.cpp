// Fake device access over socket pairs; see fake_hid_access.h. Its state is
// never destroyed, since reader threads still run when the process exits.
#include "fake_hid_access.h"
#include "hid_access.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

namespace {
struct fake_device {
    std::string path;
    bool opens;
    int reader_fd;
};
struct fake_state {
    std::vector<fake_device> devices;  // fixed before discovery
    std::atomic<int> path_queries{0};
    std::atomic<int> threads_started{0};
    std::mutex lock;
    std::map<std::string, bool> ended;
    std::map<std::string, std::vector<std::chrono::steady_clock::time_point>> failed_reads;
};
fake_state& state = *new fake_state;
}

struct hid_access_device {
    int fd;
    std::string path;
};

int fake_hid_add(const char* path, bool opens)
{
    int ends[2] = {-1, -1};
    if (opens && socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) {
        perror("socketpair");
        return -1;
    }
    state.devices.push_back({path, opens, ends[0]});
    return ends[1];
}

void fake_hid_send(int fd, std::vector<unsigned char> report)
{
    if (send(fd, report.data(), report.size(), 0) != ssize_t(report.size())) perror("send");
}

int fake_hid_path_queries() { return state.path_queries; }
int fake_hid_threads_started() { return state.threads_started; }

bool fake_hid_thread_ended(const std::string& path)
{
    std::lock_guard<std::mutex> hold(state.lock);
    return state.ended[path];
}

std::vector<std::chrono::steady_clock::time_point> fake_hid_failed_reads(const std::string& path)
{
    std::lock_guard<std::mutex> hold(state.lock);
    return state.failed_reads[path];
}

std::string hid_access_path(int index)
{
    ++state.path_queries;
    if (index < 0 || index >= int(state.devices.size())) return "";
    return state.devices[index].path;
}

hid_access_device* hid_access_open(const char* path)
{
    for (const fake_device& device : state.devices)
        if (device.path == path && device.opens) return new hid_access_device{device.reader_fd, path};
    return nullptr;
}

int hid_access_read(hid_access_device* device, unsigned char* buffer, int size)
{
    ssize_t count = recv(device->fd, buffer, size_t(size), 0);
    if (count > 0) return int(count);
    std::lock_guard<std::mutex> hold(state.lock);
    state.failed_reads[device->path].push_back(std::chrono::steady_clock::now());
    return 0;
}

bool hid_access_start_thread(void (*body)(char* path), char* path)
{
    ++state.threads_started;
    std::string name = path;  // body may free path
    std::thread([body, path, name] {
        body(path);
        std::lock_guard<std::mutex> hold(state.lock);
        state.ended[name] = true;
    }).detach();
    return true;
}

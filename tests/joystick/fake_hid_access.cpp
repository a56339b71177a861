// Fake device access over in-process report queues; see fake_hid_access.h.
// Its state is never destroyed, since reader threads still run when the
// process exits.
#include "fake_hid_access.h"
#include "hid_access.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace {
// One device's reports on their way from the test to the reader.
struct report_queue {
    // Guards reports and unplugged, and is the mutex that arrived waits with. Changing either
    // field without it could make a reader miss its wake-up.
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<std::vector<unsigned char>> reports;
    bool unplugged = false;
};
// end is the index into state.queues, or -1 when opens is false.
struct fake_device {
    std::string path;
    bool opens;
    int end;
};
// devices and queues have no lock, which works only because they are filled before readers start.
// lock guards just the two maps.
struct fake_state {
    std::vector<fake_device> devices;  // fixed before discovery
    std::atomic<int> path_queries{0};
    std::atomic<int> threads_started{0};
    std::mutex lock;
    std::map<std::string, bool> ended;
    std::map<std::string, std::vector<std::chrono::steady_clock::time_point>> failed_reads;
    std::vector<report_queue*> queues;  // by end, fixed before discovery
};
fake_state& state = *new fake_state;
}

struct hid_access_device {
    report_queue* queue;
    std::string path;
};

// A refusing device takes a path index but no queue, so the two numberings drift apart: adding an
// opening, a refusing and another opening device returns 0, -1 and 1 for indexes 0, 1 and 2.
int fake_hid_add(const char* path, bool opens)
{
    int end = -1;
    if (opens) {
        end = int(state.queues.size());
        state.queues.push_back(new report_queue);
    }
    state.devices.push_back({path, opens, end});
    return end;
}

void fake_hid_send(int end, std::vector<unsigned char> report)
{
    // at throws for the -1 of a refusing device, since size_t(-1) lies beyond the vector.
    report_queue& queue = *state.queues.at(size_t(end));
    std::lock_guard<std::mutex> hold(queue.lock);
    queue.reports.push_back(std::move(report));
    queue.arrived.notify_all();
}

void fake_hid_unplug(int end)
{
    report_queue& queue = *state.queues.at(size_t(end));
    std::lock_guard<std::mutex> hold(queue.lock);
    queue.unplugged = true;
    queue.arrived.notify_all();
}

int fake_hid_path_queries() { return state.path_queries; }
int fake_hid_threads_started() { return state.threads_started; }

bool fake_hid_thread_ended(const std::string& path)
{
    std::lock_guard<std::mutex> hold(state.lock);
    // An unknown path gives false, but operator[] inserts it, so even this query needs the lock.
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
    // Two opens of one path share a queue, so a report reaches only one of them.
    for (const fake_device& device : state.devices)
        if (device.path == path && device.opens)
            return new hid_access_device{state.queues[size_t(device.end)], path};
    return nullptr;
}

int hid_access_read(hid_access_device* device, unsigned char* buffer, int size)
{
    {
        report_queue& queue = *device->queue;
        std::unique_lock<std::mutex> hold(queue.lock);
        // The condition is tested before sleeping, so a report sent ahead of the read is not
        // missed.
        queue.arrived.wait(hold, [&] { return queue.unplugged || !queue.reports.empty(); });
        // Unplugging wins over reports still queued; they stay unread.
        if (!queue.unplugged) {
            // Like a read of a packet socket: a longer report is cut to size.
            std::vector<unsigned char> report = std::move(queue.reports.front());
            queue.reports.pop_front();
            int count = std::min(int(report.size()), size);
            std::copy(report.begin(), report.begin() + count, buffer);
            // An empty report falls through and is recorded as a failed read.
            if (count > 0) return count;
        }
    }
    // The queue's lock is already released here, so this function never holds both locks.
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
        // Reached only once body has returned, so true in ended means the reader is done.
        std::lock_guard<std::mutex> hold(state.lock);
        state.ended[name] = true;
    }).detach();
    return true;
}

// Small helpers shared by the joystick tests: waiting for another thread's
// effect without a fixed delay, and capturing what the process prints.
#pragma once
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

// Polls cond every 5 ms for up to 10 s; true once it holds.
template <class F> bool eventually(F cond)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Sends file descriptor 1, where every thread's printf goes, into a temporary
// file from start until stop, which returns what was written.
struct stdout_capture {
    void start();
    std::string stop();
    int saved = -1;
    FILE* file = nullptr;
};

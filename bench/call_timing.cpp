// Call timing: batches of doubling length until one is long enough for the
// clock to measure it well; only the last batch enters the result.
#include "call_timing.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <ctime>

void (*timed_function)() = nullptr;
double (*timing_clock)() = monotonic_seconds;

namespace {

// How many measurements best_time_per_call takes.
const int best_of = 1;

}  // namespace

double monotonic_seconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double seconds_now() { return timing_clock(); }

double time_per_call(void (*fn)()) {
    double per_call = 0.0;
    // The count doubles as an unsigned 32-bit shift; after the batch of
    // 2^31 calls it wraps to 0 and ends the loop.
    for (uint32_t count = 1; count != 0; count <<= 1) {
        double start = seconds_now();
        for (uint32_t i = 0; i < count; ++i) fn();
        double elapsed = seconds_now() - start;
        per_call = elapsed / count;
        if (elapsed > 0.1) return per_call;
    }
    return per_call;
}

double best_time_per_call(void (*fn)()) {
    double measurements[best_of];
    for (double& m : measurements) m = time_per_call(fn);
    std::sort(measurements, measurements + best_of);
    return measurements[0];
}

void finish_and_call() {
    glFinish();
    if (timed_function) timed_function();
}

// time_per_call and best_time_per_call against a simulated clock: the timed
// function advances simulated time, so no test sleeps.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "call_timing.h"

namespace {

double simulated_now = 0.0;
double cost_per_call = 0.0;
uint64_t calls = 0;
int clock_readings = 0;

double simulated_clock() {
    ++clock_readings;
    return simulated_now;
}

void costly_call() {
    ++calls;
    simulated_now += cost_per_call;
}

// A clock that plays back fixed readings, for exact elapsed times.
std::vector<double> script;
double scripted_clock() { return script.at(clock_readings++); }

void counted_call() { ++calls; }

class call_timing : public ::testing::Test {
protected:
    void SetUp() override {
        simulated_now = 0.0;
        cost_per_call = 0.0;
        calls = 0;
        clock_readings = 0;
        timing_clock = simulated_clock;
    }
    void TearDown() override { timing_clock = monotonic_seconds; }
};

TEST_F(call_timing, a_fast_call_is_timed_from_the_first_batch_past_a_tenth_of_a_second) {
    // 64 calls last 0.064 s, 128 calls 0.128 s: batches 1 ... 128.
    cost_per_call = 0.001;
    EXPECT_NEAR(time_per_call(costly_call), 0.001, 1e-9);
    EXPECT_EQ(calls, 255u);
    EXPECT_EQ(clock_readings, 16);  // two readings per batch, eight batches
}

TEST_F(call_timing, a_slow_call_is_made_once) {
    cost_per_call = 0.3;
    EXPECT_NEAR(time_per_call(costly_call), 0.3, 1e-12);
    EXPECT_EQ(calls, 1u);
    EXPECT_NEAR(best_time_per_call(costly_call), 0.3, 1e-12);
    EXPECT_EQ(calls, 2u);  // best_time_per_call is one measurement
}

TEST_F(call_timing, only_a_batch_longer_than_a_tenth_of_a_second_ends_the_measurement) {
    timing_clock = scripted_clock;
    struct {
        std::vector<double> readings;  // start and end of each batch
        uint64_t calls;
        double per_call;
    } cases[] = {
        // exactly 0.1 s goes on to the batch of two
        {{0.0, 0.1, 0.0, 0.2}, 3, 0.1},
        {{0.0, std::nextafter(0.1, 1.0)}, 1, std::nextafter(0.1, 1.0)},
        // a clock that did not move leads to the next batch
        {{5.0, 5.0, 5.0, 5.0, 5.0, 6.0}, 7, 0.25},
    };
    for (auto& c : cases) {
        script = c.readings;
        calls = 0;
        clock_readings = 0;
        EXPECT_DOUBLE_EQ(time_per_call(counted_call), c.per_call);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(clock_readings, int(c.readings.size()));
    }
}

TEST_F(call_timing, the_count_wraps_to_zero_after_a_batch_of_two_to_the_31) {
    // Every batch lasts 1/16 s, never long enough: all 32 batches run, then
    // the last one, 2^31 calls, gives the result. Four billion real calls
    // take some seconds.
    timing_clock = [] {
        ++clock_readings;
        return clock_readings % 2 ? 0.0 : 0.0625;
    };
    EXPECT_DOUBLE_EQ(time_per_call(counted_call), 0.0625 / 2147483648.0);
    EXPECT_EQ(calls, 4294967295u);
    EXPECT_EQ(clock_readings, 64);
}

TEST(monotonic_clock, reads_seconds_of_the_steady_clock_and_never_runs_backwards) {
    double steady = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    double first = seconds_now();
    EXPECT_NEAR(first, steady, 0.05);
    double previous = first;
    for (int i = 0; i < 100000; ++i) {
        double now = seconds_now();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

}  // namespace

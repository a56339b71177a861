// Wall-clock timing of a callback in batches of doubling length, and the
// adapter that waits for the GL pipeline to drain before each timed frame.
#pragma once

// Seconds on a monotonic clock: it cannot jump while a benchmark runs.
double monotonic_seconds();

// The clock that seconds_now reads; monotonic_seconds unless a test puts in
// a simulated one.
extern double (*timing_clock)();
double seconds_now();

// Seconds per call of fn, from the first batch of 1, 2, 4 ... calls that
// lasts more than 0.1 s.
double time_per_call(void (*fn)());
// The smallest of a fixed number of time_per_call measurements.
double best_time_per_call(void (*fn)());

// The function finish_and_call times, frame by frame.
extern void (*timed_function)();
// glFinish, then timed_function: each timed call starts on an idle pipeline.
void finish_and_call();

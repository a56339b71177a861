// Wall-clock timing of a callback in batches of doubling length.
#pragma once

double seconds_now();
double time_per_call(void (*fn)());
double best_time_per_call(void (*fn)());

// The function finish_and_call times, frame by frame.
extern void (*timed_function)();
void finish_and_call();

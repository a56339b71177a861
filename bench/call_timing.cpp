// Call timing.
#include "call_timing.h"

void (*timed_function)() = nullptr;

double seconds_now() { return 0.0; }
double time_per_call(void (*)()) { return 0.0; }
double best_time_per_call(void (*)()) { return 0.0; }
void finish_and_call() {}

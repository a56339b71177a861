// Frame statistics: the title line and camera preset in interactive mode,
// the five rows of "bench.txt" in the frame-rate benchmark.
#pragma once

#include <cstdio>

extern int bench_row;         // rows written to the log in this run
extern std::FILE* bench_log;  // "bench.txt", open from the first benchmark report to the last

// Called once per presented frame, right after the buffer swap.
void update_frame_statistics();

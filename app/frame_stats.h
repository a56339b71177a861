// Frame statistics: the title line and camera preset in interactive mode,
// the five rows of "bench.txt" in the frame-rate benchmark.
#pragma once

void update_frame_statistics();

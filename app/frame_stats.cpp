// Frame statistics, title and benchmark log.
#include "frame_stats.h"

void update_frame_statistics() {}

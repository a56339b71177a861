// The pixel benchmark: times the display callback region by region under a
// scissor box and writes the cost map as two greyscale images, then exits.
#pragma once

void run_pixel_benchmark(void (*fn)(), int region_size, int step);

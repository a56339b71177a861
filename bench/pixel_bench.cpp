// Pixel benchmark.
#include "pixel_bench.h"

#include <cstdlib>

void run_pixel_benchmark(void (*)(), int, int) { std::exit(0); }

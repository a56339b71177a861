// Frame capture.
#include "capture.h"

void capture_step() {}
void capture_frame() {}

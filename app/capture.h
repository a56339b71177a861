// Frame capture: 'p' saves one frame, 'm' records at 24 per second, as
// "image%05d.ppm" (P6, bottom row first).
#pragma once

void capture_step();
void capture_frame();

// Frame capture: 'p' saves one frame, 'm' records at 24 per second, as
// "image%05d.ppm" (P6, bottom row first).
#pragma once

#include <vector>

extern int capture_index;  // number of the next image file; never reset
// Pixels of the last capture; kept between captures and only resized.
extern std::vector<unsigned char> capture_buffer;

// Once per frame, before the swap: saves the frame just drawn when the keys
// and the recording schedule ask for it.
void capture_step();
// Saves the current viewport of the read buffer as the next image file.
void capture_frame();

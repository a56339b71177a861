// When frames are captured: 'p' takes one image per press, 'm' starts a
// recording on a fixed 24-per-second schedule, 'p' ends it. Plain logic on
// a key table and a frame time, so it runs without a window.
#pragma once

extern bool recording;
// The time of the last single capture, or the last schedule slot filled.
extern double last_capture_time;
extern const double capture_interval;  // 1/24 s

// One frame of the schedule at frame_time (seconds). Returns whether this
// frame is to be saved. Clears keys['p'], so that a held p gives one image.
bool advance_capture_schedule(bool keys[256], double frame_time);

// Capture schedule.
#include "capture_schedule.h"

bool recording = false;
double last_capture_time = 0.0;
const double capture_interval = 1.0 / 24.0;

namespace {
// Unsigned key codes index the key table as they are (a plain char may be signed).
const unsigned char single_key = 'p', record_key = 'm';
}

bool advance_capture_schedule(bool keys[256], double frame_time) {
    if (!keys[single_key] && !recording && !keys[record_key]) return false;
    bool capture = false;
    if (recording) {
        // The schedule moves by whole slots, never to the frame's time: after
        // slow frames, the following ones are all saved until it has caught up.
        if (last_capture_time + capture_interval < frame_time) {
            capture = true;
            last_capture_time += capture_interval;
        }
    } else {
        capture = true;
        last_capture_time = frame_time;
    }
    bool p_held = keys[single_key];
    keys[single_key] = false;
    if (keys[record_key]) recording = true;
    if (p_held) recording = false;
    return capture;
}

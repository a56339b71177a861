// The arithmetic of one camera update, free of GL and GLUT so that it runs
// without a window: the time step, the flight keys, levelling to the horizon,
// the damped up speed, joystick motion and the easing of the view frame.
#pragma once

// Where the joystick values come from: the live tables, or a fake in tests.
struct joystick_reader {
    float (*axis)(int index, const char* label);
    unsigned char (*button)(int index, const char* label);
};

extern const joystick_reader live_joysticks;

// Seconds since the previous update, from the toolkit's elapsed milliseconds;
// 0 once after reset_time_step was set (which it clears).
float take_time_step(int elapsed_milliseconds);

// Moves and turns the camera state for a time step of dt seconds. Returns
// false as soon as Escape is found held; the caller then ends the process and
// the rest of the update is not done.
bool advance_camera(float dt, float speed_scale, const bool keys[256],
                    const joystick_reader& joysticks);

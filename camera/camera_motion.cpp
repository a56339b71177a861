// One camera update on the process-wide camera state. Translation is scaled
// by speed_scale x dt; turning uses dt alone. The step is a 32-bit float, the
// damping, joystick and smoothing factors are 64-bit, as the rounding expects.
#include "camera_motion.h"

#include <cmath>

#include "camera.h"
#include "joystick.h"

const joystick_reader live_joysticks = {joystick_axis, joystick_button};

namespace {

// Key codes as freeglut delivers them: unsigned, so they index the key table
// as they are (a plain char may be signed).
const unsigned char escape_key = 27;
const unsigned char forward_key = 'w', back_key = 's';
const unsigned char left_key = 'a', right_key = 'd';
const unsigned char up_key = 'q', down_key = 'z';

// Removes the frame's roll against the local vertical at the camera.
void level_frame() {
    vec3 r = normalize(camera);
    float d = dot(r, camera_orient.x);
    camera_orient.x -= d * r;
    camera_orient.y = cross(camera_orient.z, camera_orient.x);
    camera_orient.orthonormalize();
}

}  // namespace

float take_time_step(int elapsed_milliseconds) {
    double now = elapsed_milliseconds * 0.001;
    float dt = float(now - last_update_time);
    last_update_time = float(now);
    if (reset_time_step) {
        dt = 0.0f;
        reset_time_step = false;
    }
    return dt;
}

bool advance_camera(float dt, float speed_scale, const bool keys[256],
                    const joystick_reader& joysticks) {
    float step = speed_scale * dt;

    // Each key acts with the axes as they stand, so opposite keys cancel.
    if (keys[forward_key]) camera -= step * camera_orient.z;
    if (keys[back_key]) camera += step * camera_orient.z;
    if (keys[left_key]) camera -= step * camera_orient.x;
    if (keys[right_key]) camera += step * camera_orient.x;
    if (keys[up_key]) camera += step * camera_orient.y;
    if (keys[down_key]) camera -= step * camera_orient.y;

    if (keys[escape_key]) return false;

    if (level_to_surface) level_frame();

    // Damping: a stall longer than 0.1 s keeps a tenth of the speed rather
    // than reversing it.
    double f = 10.0 * double(dt);
    if (f > 1.0) f = 0.9;
    up_speed = (1.0 - f) * up_speed;
    // Once per update whatever dt is, so a held button settles at 0.01 / dt
    // and the rise per update stays about 0.01 x speed_scale at any frame rate.
    int z_up = joysticks.button(7, "Z up");
    int z_down = joysticks.button(8, "Z down");
    up_speed += 0.1 * (z_up - z_down);

    double s = step;
    vec3 a = (s * joysticks.axis(1, "X move")) * camera_orient.x;
    vec3 b = (s * joysticks.axis(2, "Y move")) * camera_orient.z;
    vec3 c = (s * up_speed) * camera_orient.y;
    camera += (a + b) + c;

    double g = 1.0 * double(dt);
    float x_look = joysticks.axis(4, "X look");
    float y_look = joysticks.axis(3, "Y look");
    camera_orient.rotate(x_look * g, y_look * (-g));

    if (!view_orient_created) {
        view_orient = camera_orient;
        view_orient_created = true;
    }

    // The view trails the camera frame; even at dt = 0 it closes 1 % of the gap.
    float k = clamp(float(1.0 - std::exp(-10.0 * double(dt))), 0.01f, 1.0f);
    view_orient.x = lerp(view_orient.x, camera_orient.x, k);
    view_orient.y = lerp(view_orient.y, camera_orient.y, k);
    view_orient.z = lerp(view_orient.z, camera_orient.z, k);
    return true;
}

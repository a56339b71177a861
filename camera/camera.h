// The camera: position, frame, the trailing view frame and the damped up speed.
// update_camera runs once per frame inside display, with the projection matrix
// current, and ends by multiplying a look-at transform onto it.
#pragma once

#include "vec3.h"

extern vec3 camera;
extern orient camera_orient;
extern orient view_orient;
extern double up_speed;
extern float last_update_time;
extern bool reset_time_step;
extern bool level_to_surface;

void update_camera(float speed_scale);

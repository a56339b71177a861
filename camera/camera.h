// The camera: position, frame, the trailing view frame and the damped up speed.
// update_camera runs once per frame inside display, with the projection matrix
// current, and ends by multiplying a look-at transform onto it.
#pragma once

#include "vec3.h"

extern vec3 camera;             // eye point, in planet radii
extern orient camera_orient;    // x right, y up, z backward
extern orient view_orient;      // trails camera_orient; aims the view
extern bool view_orient_created;
extern double up_speed;         // along camera_orient.y, per unit of speed scale
extern float last_update_time;  // seconds since the toolkit started
extern bool reset_time_step;    // the next update uses a time step of 0
extern bool level_to_surface;   // keep the horizon level under the camera

// Advances the camera by the time since the previous call; speed_scale
// slows translation near the surface. Exits with status 0 while Escape is held.
void update_camera(float speed_scale);

// The position moved along its own direction to lie between inner and outer
// radii from the planet's centre; unchanged if it already does.
vec3 within_radii(const vec3& position, float inner, float outer);

// The display callback: the planet render pass and the frame end.
#pragma once

#include <GL/glew.h>

extern GLhandleARB planet_program;
extern bool textures_pending;
// Camera radius before this frame's update; the title's altitude comes from it.
extern float start_radius;
// Seconds since the toolkit started, read after the camera update.
extern double frame_time;

void display();

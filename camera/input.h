// Keyboard and mouse state recorded by the freeglut callbacks and polled once
// per frame by the camera update and the frame capture.
#pragma once

extern bool key_down[256];
extern int held_key_count;
extern int held_button_count;
extern int mouse_last_x;
extern int mouse_last_y;

void on_mouse_button(int button, int state, int x, int y);
void on_mouse_drag(int x, int y);
void on_key_down(unsigned char key, int x, int y);
void on_key_up(unsigned char key, int x, int y);
void register_input_callbacks();

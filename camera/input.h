// Keyboard and mouse state recorded by the freeglut callbacks and polled once
// per frame by the camera update and the frame capture. The record_* functions
// are the callbacks' state changes without the redisplay request.
#pragma once

extern bool key_down[256];    // by the character code freeglut delivers
extern int held_key_count;    // key-down minus key-up events, never below 0
extern int held_button_count; // button presses minus releases, never below 0
extern int mouse_last_x;
extern int mouse_last_y;

void record_mouse_button(int state, int x, int y);
void record_key_down(unsigned char key);
// Forgets every held key and button, as if all had been released.
void release_all_input();

void on_mouse_button(int button, int state, int x, int y);
void on_mouse_drag(int x, int y);
void on_key_down(unsigned char key, int x, int y);
void on_key_up(unsigned char key, int x, int y);
void on_pointer_entry(int state);  // GLUT_LEFT releases everything held
void on_window_status(int state);  // hidden or fully covered: the same
void register_input_callbacks();

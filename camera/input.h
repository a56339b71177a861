// Keyboard and mouse state recorded by the freeglut callbacks and polled once
// per frame by the camera update and the frame capture. The record_* functions
// are the callbacks' state changes without the redisplay request.
#pragma once

extern bool key_down[256];    // by the character code freeglut delivers
extern int held_key_count;    // keys whose flag is set
extern int held_button_count; // button presses minus releases, never below 0
extern int mouse_last_x;
extern int mouse_last_y;
// False from the pointer leaving the window until it enters again. True at
// start: where the pointer is is not known until it crosses the edge.
extern bool pointer_in_window;

// Where the keyboard's input goes, as the window system reports it.
enum keyboard_focus {
    focus_on_window,       // to this window, wherever the pointer is
    focus_follows_pointer, // to the window under the pointer (focus follows the mouse)
    focus_elsewhere,       // to another window, or nowhere
};

void record_mouse_button(int state, int x, int y);
void record_key_down(unsigned char key);
void record_key_up(unsigned char key);
// Forgets every held key and button, as if all had been released.
void release_all_input();
bool input_held();

// Whether keys held now still get their key-up events here.
bool window_keeps_input(keyboard_focus focus, bool pointer_inside);
// Once per frame: while anything is held, asks where the keyboard goes and
// drops what is held if that is no longer this window, whose key-up events
// would then go elsewhere.
void check_keyboard_focus(keyboard_focus (*where_keys_go)());

void on_mouse_button(int button, int state, int x, int y);
void on_mouse_drag(int x, int y);
void on_key_down(unsigned char key, int x, int y);
void on_key_up(unsigned char key, int x, int y);
void on_pointer_entry(int state);  // records pointer_in_window
void on_window_status(int state);  // hidden or fully covered: releases everything held
void register_input_callbacks();

// Keyboard and mouse callbacks. They only record state, except the drag,
// which turns the camera frame at once.
#include "input.h"

#include <GL/freeglut.h>

#include <cstring>

#include "camera.h"

bool key_down[256];
int held_key_count = 0;
int held_button_count = 0;
int mouse_last_x = 0;
int mouse_last_y = 0;
bool pointer_in_window = true;

// Radians of turn per pixel of drag (about; the turn is atan of the product).
const float drag_turn_per_pixel = 0.005f;

void record_mouse_button(int state, int x, int y) {
    mouse_last_x = x;
    mouse_last_y = y;
    if (state == GLUT_DOWN) {
        held_button_count += 1;
    } else {
        held_button_count -= 1;
        if (held_button_count < 0) held_button_count = 0;
    }
}

// The count is of keys, not of events: a key-up whose key-down was dropped
// (or a second key-down whose key-up was lost) must not leave it off by one.
void record_key_down(unsigned char key) {
    if (key_down[key]) return;
    key_down[key] = true;
    held_key_count += 1;
    // The first key after a pause must not move the camera by the whole pause.
    if (held_key_count == 1) reset_time_step = true;
}

// Any button counts and drags.
void on_mouse_button(int, int state, int x, int y) {
    record_mouse_button(state, x, y);
    glutPostRedisplay();
}

// The scene follows the pointer: dragging right turns the view left,
// dragging down turns it up.
void on_mouse_drag(int x, int y) {
    float a = -drag_turn_per_pixel * float(x - mouse_last_x);
    float b = drag_turn_per_pixel * float(y - mouse_last_y);
    camera_orient.rotate(a, b);
    mouse_last_x = x;
    mouse_last_y = y;
}

void on_key_down(unsigned char key, int, int) {
    record_key_down(key);
    glutPostRedisplay();
}

void record_key_up(unsigned char key) {
    if (key_down[key]) held_key_count -= 1;
    key_down[key] = false;
}

void on_key_up(unsigned char key, int, int) { record_key_up(key); }

void release_all_input() {
    std::memset(key_down, 0, sizeof key_down);
    held_key_count = 0;
    held_button_count = 0;
}

bool input_held() { return held_key_count > 0 || held_button_count > 0; }

// A key let go while the keyboard goes to another window is never reported
// here: the camera would fly on for ever. Where the keyboard stays with this
// window (click to focus, and always on Windows) the pointer may leave and
// come back while a key is held.
bool window_keeps_input(keyboard_focus focus, bool pointer_inside) {
    if (focus == focus_on_window) return true;
    return focus == focus_follows_pointer && pointer_inside;
}

void check_keyboard_focus(keyboard_focus (*where_keys_go)()) {
    // Asked only while something is held: the answer is a round trip to the
    // window system.
    if (input_held() && !window_keeps_input(where_keys_go(), pointer_in_window)) release_all_input();
}

void on_pointer_entry(int state) { pointer_in_window = state != GLUT_LEFT; }

// A hidden window gets no input at all, whoever has the keyboard.
void on_window_status(int state) {
    if (state == GLUT_HIDDEN || state == GLUT_FULLY_COVERED) release_all_input();
}

// One key-down and one key-up per held key: the counts rely on no repeats.
void register_input_callbacks() {
    glutMouseFunc(on_mouse_button);
    glutMotionFunc(on_mouse_drag);
    glutKeyboardFunc(on_key_down);
    glutKeyboardUpFunc(on_key_up);
    // freeglut reports no loss of keyboard focus: the frame asks for it (see
    // check_keyboard_focus); the pointer's crossings tell where it is when
    // the keyboard follows it.
    glutEntryFunc(on_pointer_entry);
    glutWindowStatusFunc(on_window_status);
    glutSetKeyRepeat(GLUT_KEY_REPEAT_OFF);
}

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

void record_key_down(unsigned char key) {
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

void on_key_up(unsigned char key, int, int) {
    key_down[key] = false;
    held_key_count -= 1;
    if (held_key_count < 0) held_key_count = 0;
}

void release_all_input() {
    std::memset(key_down, 0, sizeof key_down);
    held_key_count = 0;
    held_button_count = 0;
}

// A key or button let go while the pointer is outside the window, or while
// the window is hidden, is never reported: the camera would fly on for ever.
void on_pointer_entry(int state) {
    if (state == GLUT_LEFT) release_all_input();
}

void on_window_status(int state) {
    if (state == GLUT_HIDDEN || state == GLUT_FULLY_COVERED) release_all_input();
}

// One key-down and one key-up per held key: the counts rely on no repeats.
void register_input_callbacks() {
    glutMouseFunc(on_mouse_button);
    glutMotionFunc(on_mouse_drag);
    glutKeyboardFunc(on_key_down);
    glutKeyboardUpFunc(on_key_up);
    // freeglut reports no loss of keyboard focus; the pointer leaving and
    // the window being hidden are what it offers.
    glutEntryFunc(on_pointer_entry);
    glutWindowStatusFunc(on_window_status);
    glutSetKeyRepeat(GLUT_KEY_REPEAT_OFF);
}

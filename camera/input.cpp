// Keyboard and mouse callbacks.
#include "input.h"

#include <GL/freeglut.h>

bool key_down[256];
int held_key_count = 0;
int held_button_count = 0;
int mouse_last_x = 0;
int mouse_last_y = 0;

void on_mouse_button(int, int, int, int) {}
void on_mouse_drag(int, int) {}
void on_key_down(unsigned char key, int, int) { key_down[key] = true; }
void on_key_up(unsigned char key, int, int) { key_down[key] = false; }

void register_input_callbacks() {
    glutMouseFunc(on_mouse_button);
    glutMotionFunc(on_mouse_drag);
    glutKeyboardFunc(on_key_down);
    glutKeyboardUpFunc(on_key_up);
    glutSetKeyRepeat(GLUT_KEY_REPEAT_OFF);
}

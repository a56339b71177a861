// Joystick logic: discovery, reader threads, report decoding.
#include "joystick.h"

float joystick_axis(int, const char*) { return 0.0f; }
unsigned char joystick_button(int, const char*) { return 0; }

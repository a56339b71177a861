// USB joysticks: axis and button tables filled by one reader thread per HID
// device, read by the camera once per frame. Every query reads 0 until a
// joystick has reported.
#pragma once

float joystick_axis(int index, const char* label);
unsigned char joystick_button(int index, const char* label);

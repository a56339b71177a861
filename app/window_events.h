// Window events from outside the frame: a resize past what the renderer
// takes, the window manager's close button, and where the keyboard goes.
#pragma once

#include "input.h"

// Brings a window resized outside min_window_side..max_window_side back
// within them, with the same console line as at start.
void on_reshape(int width, int height);

// The exit status for the window being closed in a run mode: 0 for an
// interactive run, 1 for a benchmark, which has not finished then.
int window_close_status(int run_mode);

// What main returns once the main loop has returned, which only the window
// being closed makes it do: the status above, with one console line for an
// unfinished benchmark.
int window_closed();

// Whether the window manager has asked the window to close, for a loop that
// keeps the main loop from running (the pixel benchmark). X: the close
// message is looked for in the event queue and nothing else is taken from
// it. Windows: the window's messages are handled, the close is not.
bool window_close_requested();

// The pixel benchmark's question between regions: true, with the line of
// window_closed, once the window has been closed.
bool pixel_benchmark_window_closed();

// Where the keyboard's input goes now: X asks the server for the input focus
// (the window itself, PointerRoot or a window manager's frame around it,
// which hand keys to the window under the pointer, or another window);
// Windows asks which window of this thread has the focus.
keyboard_focus window_keyboard_focus();

void register_window_callbacks();

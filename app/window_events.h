// Window events from outside the frame: a resize past what the renderer
// takes, and the window manager's close button.
#pragma once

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

void register_window_callbacks();

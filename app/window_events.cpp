// Reshape and close callbacks.
#include "window_events.h"

#include <GL/glew.h>  // before any other GL header
#include <GL/freeglut.h>

#include <cstdio>

#include "app.h"
#include "args.h"

void on_reshape(int width, int height) {
    long long limited_width = width, limited_height = height;
    // The window manager may size the window beyond what the software
    // rasteriser takes (it crashed at 32766 x 32766); the frame is not drawn
    // until the window is back within the limit.
    if (limit_window_size(&limited_width, &limited_height))
        glutReshapeWindow(int(limited_width), int(limited_height));
    glViewport(0, 0, width, height);  // what the toolkit does without this callback
}

int window_close_status(int mode) { return mode == 0 ? 0 : 1; }

int window_closed() {
    int status = window_close_status(run_mode);
    if (status != 0) std::printf("Window closed before the benchmark finished: benchmark stopped.\n");
    return status;
}

void register_window_callbacks() {
    glutReshapeFunc(on_reshape);
    // Closing the window returns from the main loop instead of exiting there
    // with status 0, so that the status can say whether a benchmark finished.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
}

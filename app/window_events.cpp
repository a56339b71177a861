// Reshape and close callbacks, and the window system's questions that
// freeglut has no call for: the input focus, a close during a long frame.
#include "window_events.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include <GL/glew.h>  // before any other GL header
#include <GL/freeglut.h>
#ifndef _WIN32
#include <GL/glx.h>
#include <X11/Xlib.h>
#endif

#include <cstdio>
#include <vector>

#include "app.h"
#include "args.h"

namespace {
// Set by freeglut's close callback, which it calls before it destroys the
// window: on Windows the close can come while messages are handled below.
bool close_callback_seen = false;

void on_close() { close_callback_seen = true; }
}  // namespace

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

#ifdef _WIN32

bool window_close_requested() {
    // Without this the window would not even answer its close button: the
    // button is a non-client click that DefWindowProc turns into a close.
    // Everything goes on to freeglut, whose callbacks only record input;
    // a close posted as a system command (as Wine turns the X one) ends here.
    MSG message;
    while (!close_callback_seen && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT || message.message == WM_CLOSE ||
            (message.message == WM_SYSCOMMAND && (message.wParam & 0xFFF0) == SC_CLOSE))
            return true;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return close_callback_seen;
}

keyboard_focus window_keyboard_focus() {
    HWND window = WindowFromDC(wglGetCurrentDC());
    if (!window) return focus_on_window;  // no window to ask about: keep what is held
    HWND focus = GetFocus();
    return focus && (focus == window || IsChild(window, focus)) ? focus_on_window : focus_elsewhere;
}

#else

bool window_close_requested() {
    Display* display = glXGetCurrentDisplay();
    Window window = glXGetCurrentDrawable();
    if (!display || !window) return false;
    static Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // Only client messages are taken from the queue (reading what the server
    // has sent meanwhile); any that is not the close goes back, in order.
    bool closed = false;
    std::vector<XEvent> others;
    XEvent event;
    while (XCheckTypedWindowEvent(display, window, ClientMessage, &event)) {
        if (event.xclient.format == 32 && Atom(event.xclient.data.l[0]) == delete_window)
            closed = true;
        else
            others.push_back(event);
    }
    for (auto it = others.rbegin(); it != others.rend(); ++it) XPutBackEvent(display, &*it);
    return closed;
}

keyboard_focus window_keyboard_focus() {
    Display* display = glXGetCurrentDisplay();
    Window window = glXGetCurrentDrawable();
    if (!display || !window) return focus_on_window;
    Window focus;
    int revert;
    XGetInputFocus(display, &focus, &revert);
    if (focus == window) return focus_on_window;
    if (focus == PointerRoot) return focus_follows_pointer;
    if (focus == None) return focus_elsewhere;
    // Focus on a window that holds this one (a window manager's frame) sends
    // keys to the window under the pointer inside it.
    for (Window at = window;;) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, at, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == focus) return focus_follows_pointer;
        if (parent == root || parent == None) break;
        at = parent;
    }
    return focus_elsewhere;
}

#endif

bool pixel_benchmark_window_closed() {
    if (!window_close_requested()) return false;
    window_closed();
    return true;
}

void register_window_callbacks() {
    glutReshapeFunc(on_reshape);
    glutCloseFunc(on_close);
    // Closing the window returns from the main loop instead of exiting there
    // with status 0, so that the status can say whether a benchmark finished.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
}

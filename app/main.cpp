// Process entry: command line, the window, the start pose, the main loop.
#ifdef _WIN32
#include <cstdlib>
#else
#include <malloc.h>
#endif

#include <GL/glew.h>
#include <GL/freeglut.h>

#include "app.h"
#include "args.h"
#include "camera.h"
#include "display.h"
#include "input.h"
#include "pixel_bench.h"
#include "standard_streams.h"
#include "window_events.h"

int main(int argc, char** argv) {
    prepare_standard_streams();  // before the toolkit opens its connection
#ifdef _WIN32
    // freeglut on Windows takes DISPLAY for the name of a display device; the
    // X display a Unix shell or Wine sets there names none and no window opens.
    _putenv("DISPLAY=");
#else
    // The software renderer's threads allocate and free as the view changes;
    // with an arena per thread glibc keeps freed memory per arena and the
    // resident size creeps while flying. One shared arena keeps it flat, at
    // no measurable cost in frame rate.
    mallopt(M_ARENA_MAX, 1);
#endif
    glutInit(&argc, argv);
    startup_options options = parse_arguments(argc, argv);
    limit_window_size(options);
    run_mode = options.run_mode;

    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(int(options.width), int(options.height));
    glutCreateWindow("Kestrova");
    glewInit();
    glutDisplayFunc(display);
    register_input_callbacks();
    register_window_callbacks();
    pixelbench_stop_requested = pixel_benchmark_window_closed;

    // 70 km over the Gulf of Alaska at night, looking west-north-west; the
    // first camera update levels and orthonormalizes this frame.
    camera = vec3(-0.467287f, -0.223999f, 0.868115f);
    camera_orient.z = vec3(0.177043f, -0.919557f, -0.350815f);
    camera_orient.y = camera;
    level_to_surface = true;

    glutMainLoop();
    return window_closed();
}

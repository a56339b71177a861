// The planet render pass: one coarse proxy sphere around the camera, so that
// the ray-tracing fragment shader runs once for every pixel of the window.
#include "display.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include "app.h"
#include "args.h"
#include "camera.h"
#include "capture.h"
#include "frame_stats.h"
#include "pixel_bench.h"
#include "planet_textures.h"
#include "shader.h"
#include "texture.h"
#include "window_events.h"

GLhandleARB planet_program = 0;
bool textures_pending = true;
float start_radius = 0.0f;
double frame_time = 0.0;

namespace {

bool program_built = false;

// A uniform location asked of the program once, right before its first use.
struct cached_uniform {
    GLint location;
    bool looked_up;
};

GLint location_of(cached_uniform& uniform, const char* name) {
    if (!uniform.looked_up) {
        uniform.location = glGetUniformLocationARB(planet_program, name);
        uniform.looked_up = true;
    }
    return uniform.location;
}

cached_uniform uniform_camera = {-1, false};
cached_uniform uniform_time = {-1, false};
cached_uniform uniform_samplers[4] = {{-1, false}, {-1, false}, {-1, false}, {-1, false}};

// The camera never goes inside this radius (as a 32-bit float).
const float min_camera_radius = 1.0001f;

// Nor outside this one. The proxy sphere below (radius 200, 3 slices and 3
// stacks) is a polyhedron whose side faces lie 86.6 units from the centre;
// inside it every view direction meets a face, and its farthest vertex is
// within 200 + 80 of the camera, well inside the far plane at 1000. Beyond,
// the speed, which grows with the radius, would soon overflow.
const float max_camera_radius = 80.0f;

}  // namespace

void display() {
    int width = glutGet(GLUT_WINDOW_WIDTH);
    int height = glutGet(GLUT_WINDOW_HEIGHT);
    // A window still beyond what the rasteriser takes (the reshape callback
    // has asked for it to be brought back) is not drawn into.
    if (width > max_window_side || height > max_window_side) {
        glutPostRedisplay();
        return;
    }

    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_BLEND);
    glClearColor(0.4f, 0.5f, 0.7f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(70.0, double(width) / height, 0.1, 1000.0);

    // Keys let go while another window had the keyboard never come back up.
    check_keyboard_focus(window_keyboard_focus);

    float radius = length(camera);
    start_radius = radius;
    update_camera(float((double(radius) - 0.99) * 0.5));

    camera = within_radii(camera, min_camera_radius, max_camera_radius);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    frame_time = glutGet(GLUT_ELAPSED_TIME) * 0.001;

    if (!program_built) {
        planet_program = build_program_from_files("raytrace_vertex.txt", "raytrace.txt");
        program_built = true;
    }
    glUseProgramObjectARB(planet_program);
    glUniform3fvARB(location_of(uniform_camera, "C"), 1, camera.data());

    for (int n = 1; n <= 4; ++n) {
        const planet_texture& texture = planet_textures[n - 1];
        glActiveTexture(GL_TEXTURE0 + n);
        if (textures_pending) load_texture(texture.file, texture.internal_format);
        set_planet_texture_parameters(texture);
        glUniform1iARB(location_of(uniform_samplers[n - 1], texture.sampler), n);
    }
    textures_pending = false;
    glActiveTexture(GL_TEXTURE0);

    glUniform1fARB(location_of(uniform_time, "time_uniform"), float(glutGet(GLUT_ELAPSED_TIME) * 0.001));

    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glutSolidSphere(200.0, 3, 3);
    glUseProgramObjectARB(0);

    // Frame end.
    if (run_mode == 2) {
        run_pixel_benchmark(display, 64, 4);
        return;
    }
    capture_step();
    glutPostRedisplay();
    glutSwapBuffers();
    update_frame_statistics();
}

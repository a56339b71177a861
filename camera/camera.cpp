// Camera state and the per-frame update: the GL and GLUT calls around the
// motion arithmetic of camera_motion.cpp.
#include "camera.h"

#include <cmath>
#include <cstdlib>

#include <GL/freeglut.h>
#include <GL/glu.h>

#include "camera_motion.h"
#include "input.h"

vec3 camera;
orient camera_orient;
orient view_orient;
bool view_orient_created = false;
double up_speed = 0.0;
float last_update_time = 0.0f;
bool reset_time_step = false;
bool level_to_surface = false;

vec3 within_radii(const vec3& position, float inner, float outer) {
    float radius = length(position);
    if (radius < inner) return normalize(position) * inner;
    if (!(radius > outer)) return position;
    // Scaled down first: the squares of a far position overflow to infinity.
    float largest = std::fmax(std::fabs(position.x), std::fmax(std::fabs(position.y), std::fabs(position.z)));
    return normalize(position * (1.0f / largest)) * outer;
}

void update_camera(float speed_scale) {
    // Wait for the previous frame so the time step measures whole frames.
    glFinish();
    float dt = take_time_step(glutGet(GLUT_ELAPSED_TIME));

    // Held keys or buttons keep frames coming even without motion.
    if (held_key_count > 0 || held_button_count > 0) glutPostRedisplay();

    if (!advance_camera(dt, speed_scale, key_down, live_joysticks)) std::exit(0);

    vec3 centre = camera - view_orient.z;
    const vec3& up = view_orient.y;
    gluLookAt(camera.x, camera.y, camera.z, centre.x, centre.y, centre.z, up.x, up.y, up.z);
}

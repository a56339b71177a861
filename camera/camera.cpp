// Camera state and the per-frame update: the GL and GLUT calls around the
// motion arithmetic of camera_motion.cpp.
#include "camera.h"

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

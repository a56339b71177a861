// Camera state and motion.
#include "camera.h"

#include <GL/glu.h>

vec3 camera;
orient camera_orient;
orient view_orient;
double up_speed = 0.0;
float last_update_time = 0.0f;
bool reset_time_step = false;
bool level_to_surface = false;

// Placeholder until the motion model lands: look along -z of the camera frame.
void update_camera(float) {
    vec3 centre = camera - camera_orient.z;
    gluLookAt(camera.x, camera.y, camera.z, centre.x, centre.y, centre.z,
              camera_orient.y.x, camera_orient.y.y, camera_orient.y.z);
}

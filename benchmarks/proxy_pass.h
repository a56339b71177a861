// The viewer's render pass around one proxy sphere, for the benchmark
// programs that draw it on their own: the same state, projection, matrices,
// culling and blending, with the look-at given by eye, centre and up.
#pragma once

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glu.h>

// Clears the window and sets the projection and look-at; the modelview is
// left the identity, as the shaders expect.
inline void begin_proxy_pass(int width, int height, const double eye[3], const double centre[3],
                             const double up[3]) {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_BLEND);
    glClearColor(0.4f, 0.5f, 0.7f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(70.0, double(width) / height, 0.1, 1000.0);
    gluLookAt(eye[0], eye[1], eye[2], centre[0], centre[1], centre[2], up[0], up[1], up[2]);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Draws the proxy with the current program: far side only, premultiplied blending.
inline void draw_proxy_sphere() {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glutSolidSphere(200.0, 3, 3);
    glUseProgramObjectARB(0);
}

// The start pose: 70 km over the Gulf of Alaska, looking along -back, with the
// position itself as the up vector (the first camera update levels it so).
constexpr float start_camera[3] = {-0.467287f, -0.223999f, 0.868115f};
constexpr float start_back[3] = {0.177043f, -0.919557f, -0.350815f};

inline void begin_start_pose_pass(int width, int height) {
    const double eye[3] = {start_camera[0], start_camera[1], start_camera[2]};
    const double centre[3] = {eye[0] - start_back[0], eye[1] - start_back[1], eye[2] - start_back[2]};
    begin_proxy_pass(width, height, eye, centre, eye);
}

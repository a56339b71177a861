// Time to the first presented frame, split into its phases: window and
// context, shader build, the four texture loads, the first pass. Makes the
// same calls as the viewer's first frame; run it from the ready-to-run folder,
// which holds the shader files and tex/.
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glu.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "planet_textures.h"
#include "proxy_pass.h"
#include "shader.h"
#include "texture.h"

namespace {

using clock_type = std::chrono::steady_clock;
clock_type::time_point start_time;

double ms_since(clock_type::time_point t) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

void first_frame() {
    glFinish();
    double window_ms = ms_since(start_time);

    clock_type::time_point t = clock_type::now();
    GLhandleARB program = build_program_from_files("raytrace_vertex.txt", "raytrace.txt");
    glFinish();
    double shader_ms = ms_since(t);

    t = clock_type::now();
    for (int n = 1; n <= 4; ++n) {
        glActiveTexture(GL_TEXTURE0 + n);
        load_texture(planet_textures[n - 1].file, planet_textures[n - 1].internal_format);
    }
    glActiveTexture(GL_TEXTURE0);
    glFinish();
    double texture_ms = ms_since(t);

    // The render pass from the start pose, presented.
    t = clock_type::now();
    int width = glutGet(GLUT_WINDOW_WIDTH), height = glutGet(GLUT_WINDOW_HEIGHT);
    begin_start_pose_pass(width, height);
    glUseProgramObjectARB(program);
    glUniform3fvARB(glGetUniformLocationARB(program, "C"), 1, start_camera);
    for (int n = 1; n <= 4; ++n) glUniform1iARB(glGetUniformLocationARB(program, planet_textures[n - 1].sampler), n);
    glUniform1fARB(glGetUniformLocationARB(program, "time_uniform"), float(glutGet(GLUT_ELAPSED_TIME) * 0.001));
    draw_proxy_sphere();
    glutSwapBuffers();
    glFinish();
    double pass_ms = ms_since(t);

    std::printf("first frame %dx%d: window %.1f ms, shader build %.1f ms, texture loading %.1f ms, "
                "first pass %.1f ms, total %.1f ms\n",
                width, height, window_ms, shader_ms, texture_ms, pass_ms, ms_since(start_time));
    std::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    start_time = clock_type::now();
    glutInit(&argc, argv);
    int width = 1280, height = 720;
    if (argc > 1) std::sscanf(argv[1], "%dx%d", &width, &height);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutCreateWindow("Kestrova");
    glewInit();
    glutDisplayFunc(first_frame);
    glutMainLoop();
    return 0;
}

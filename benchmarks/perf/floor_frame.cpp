// The floor of a frame: a minimal freeglut program that draws the viewer's
// proxy sphere (same matrices, same state) with the shader pair in the current
// folder, frame after frame, and prints the mean frame time. Compared with the
// viewer's own frame time on the same shader pair, the difference is what the
// viewer's host work costs per frame.
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glu.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "proxy_pass.h"

namespace {

using clock_type = std::chrono::steady_clock;
GLhandleARB program = 0;
int frames = 0;
clock_type::time_point window_start;
bool measuring = false;
double warm_up_seconds = 0.5, measure_seconds = 2.0;

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

GLhandleARB compile(GLenum type, const char* path) {
    std::string source = read_file(path);
    const char* text = source.c_str();
    GLhandleARB shader = glCreateShaderObjectARB(type);
    glShaderSourceARB(shader, 1, &text, nullptr);
    glCompileShaderARB(shader);
    GLint ok = 0;
    glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &ok);
    if (!ok) {
        std::printf("cannot compile %s\n", path);
        std::exit(1);
    }
    return shader;
}

void draw() {
    int width = glutGet(GLUT_WINDOW_WIDTH), height = glutGet(GLUT_WINDOW_HEIGHT);
    begin_start_pose_pass(width, height);
    glUseProgramObjectARB(program);
    draw_proxy_sphere();
    glutPostRedisplay();
    glutSwapBuffers();

    // Frames are counted between swaps, like the viewer's statistics.
    double seconds = std::chrono::duration<double>(clock_type::now() - window_start).count();
    if (!measuring) {
        if (seconds >= warm_up_seconds) {
            measuring = true;
            frames = 0;
            window_start = clock_type::now();
        }
        return;
    }
    ++frames;
    if (seconds >= measure_seconds) {
        double frame_ms = seconds * 1000.0 / frames;
        std::printf("floor %dx%d: %d frames, %.5f ms per frame, %.3f ns per pixel\n", width, height, frames,
                    frame_ms, frame_ms * 1e6 / (double(width) * height));
        std::exit(0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    int width = 64, height = 48;
    if (argc > 1) std::sscanf(argv[1], "%dx%d", &width, &height);
    if (argc > 2) measure_seconds = std::atof(argv[2]);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutCreateWindow("floor");
    glewInit();
    program = glCreateProgramObjectARB();
    glAttachObjectARB(program, compile(GL_VERTEX_SHADER_ARB, "raytrace_vertex.txt"));
    glAttachObjectARB(program, compile(GL_FRAGMENT_SHADER_ARB, "raytrace.txt"));
    glLinkProgramARB(program);
    window_start = clock_type::now();
    glutDisplayFunc(draw);
    glutMainLoop();
    return 0;
}

// The city lights below a texel keep the map's mean: the real surface.txt is
// compiled into a small fragment program that evaluates the lights' field at
// a quarter of a million ground points spread over 40 x 40 texels, for a
// table of map means and footprints, into a float framebuffer; the average
// must come back to the mean it was given. A fault in a normalisation (a
// patch's integral, the towns' expected share, a line's width) shows as a
// town that brightens or dims as the camera comes closer.
// Usage: gl_light_mean RUN_DIR (the folder holding the shaders). Exit 0 when
// all hold, 1 if one fails, 77 if no display, GL context or float target.
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shader.h"

namespace {

void no_display(const char* format, va_list arguments) {
    std::printf("SKIP: ");
    std::vprintf(format, arguments);
    std::printf("\n");
    std::exit(77);
}

const char* vertex_source = "void main() { gl_Position = gl_Vertex; }\n";

const char* fragment_head =
    "#extension GL_ARB_shader_texture_lod : enable\n"
    "#extension GL_EXT_gpu_shader4 : enable\n"
    "uniform sampler2D nightearthtex;\n"
    "uniform float mean_u;\n"
    "uniform float footprint_u;\n";

// What surface.txt stands on, then surface.txt itself.
const char* fragment_files[] = {"quality.txt", "planet_common.txt", "aurora_generated.txt", "surface_generated.txt", "atmosphere.txt",
                                "surface.txt"};

// One ground point a fragment, texels 0.156 apart (incommensurate with the
// cells of every level), away from the poles and the date line.
const char* fragment_main =
    "void main() {\n"
    "    vec2 p = vec2(700.0, 600.0) + (gl_FragCoord.xy - 0.5) * (40.0 / 256.0) + vec2(0.0137, 0.0291);\n"
    "    vec2 texel = floor(p);\n"
    "    vec2 offset = p - texel - 0.5;\n"
    "    hood_cells hc = neighbourhood_cells(texel, offset);\n"
    "    light_parts lp = light_exponents(texel, offset, footprint_u);\n"
    "    float lights = sub_texel_lights(lp, hc, mean_u, footprint_u, exp(lp.line_arg));\n"
    "    gl_FragColor = vec4(lights / mean_u, 0.0, 0.0, 1.0);\n"
    "}\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || chdir(argv[1]) != 0) {
        std::printf("FAIL: no run folder\n");
        return 1;
    }
    glutInitErrorFunc(no_display);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB);
    glutInitWindowSize(32, 32);
    glutCreateWindow("light mean");
    glewInit();
    if (!GLEW_EXT_framebuffer_object || !GLEW_ARB_texture_float) {
        std::printf("SKIP: no float framebuffer\n");
        return 77;
    }
    const int size = 256;
    GLuint target = 0, framebuffer = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, size, size, 0, GL_RGBA, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glGenFramebuffersEXT(1, &framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target, 0);
    if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) {
        std::printf("SKIP: float framebuffer incomplete\n");
        return 77;
    }
    std::string source = fragment_head;
    for (const char* file : fragment_files) {
        std::string text = read_shader_file(file);
        if (text.rfind("Cannot open", 0) == 0) {
            std::printf("FAIL: %s\n", text.c_str());
            return 1;
        }
        source += text + "\n";
    }
    source += fragment_main;
    GLhandleARB program = build_program(vertex_source, source.c_str());
    glUseProgramObjectARB(program);
    glViewport(0, 0, size, size);

    // Means from a village's texel to a core's; footprints from a street's
    // width (1 km up), through the towns (400 km) to where they give way.
    const float means[] = {0.02f, 0.08f, 0.25f, 0.6f, 1.0f};
    const float footprints[] = {0.0002f, 0.0008f, 0.004f, 0.02f, 0.05f};
    int failures = 0;
    std::vector<float> pixels(size_t(size) * size * 4);
    for (float footprint : footprints) {
        for (float mean : means) {
            glUniform1fARB(glGetUniformLocationARB(program, "mean_u"), mean);
            glUniform1fARB(glGetUniformLocationARB(program, "footprint_u"), footprint);
            glBegin(GL_QUADS);
            glVertex2f(-1, -1);
            glVertex2f(1, -1);
            glVertex2f(1, 1);
            glVertex2f(-1, 1);
            glEnd();
            glReadPixels(0, 0, size, size, GL_RGBA, GL_FLOAT, pixels.data());
            double sum = 0.0;
            for (int i = 0; i < size * size; ++i) sum += pixels[size_t(i) * 4];
            double ratio = sum / (size * size);
            bool good = std::fabs(ratio - 1.0) <= 0.15;
            std::printf("%s: footprint %.4f texels, mean %.2f: lights average %.3f of the mean\n",
                        good ? "ok" : "FAIL", footprint, mean, ratio);
            failures += good ? 0 : 1;
        }
    }
    return failures ? 1 : 0;
}

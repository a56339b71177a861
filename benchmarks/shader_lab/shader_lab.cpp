// The shader lab: draws the planet shader pair exactly as the viewer's render
// pass does (uniforms, texture units, matrices, proxy sphere, blending) at a
// few named poses; times each frame against a trivial fragment shader over
// the same proxy; renders a reference variant (KESTROVA_REFERENCE: fine march,
// no skipping) and reports the PSNR of the real-time image against it.
// Run from the folder holding the shader files and tex/ (build/run).
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "planet_textures.h"
#include "proxy_pass.h"
#include "shader.h"
#include "texture.h"

namespace {

struct dvec {
    double x, y, z;
};
dvec operator+(dvec a, dvec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
dvec operator-(dvec a, dvec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
dvec operator*(double s, dvec a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(dvec a, dvec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
dvec cross(dvec a, dvec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
dvec normalize(dvec a) { return (1.0 / std::sqrt(dot(a, a))) * a; }
const double deg = 3.14159265358979323846 / 180.0;
dvec from_lat_lon(double lat, double lon) {
    return {std::cos(lat * deg) * std::cos(lon * deg), std::cos(lat * deg) * std::sin(lon * deg), std::sin(lat * deg)};
}
// Same value as the generator's sun (aurora_generated.txt).
const dvec sun = {-0.0928069, 0.9465175, -0.3090170};

struct pose {
    const char* name;
    const char* title;
    dvec eye, forward, up;
};

// The viewer's start pose after its first camera update has levelled the frame.
pose start_pose() {
    dvec camera = {-0.467287, -0.223999, 0.868115};
    dvec z = {0.177043, -0.919557, -0.350815};
    dvec r = normalize(camera);
    dvec x = {1.0, 0.0, 0.0};
    x = x - dot(r, x) * r;
    dvec y = normalize(cross(z, x));
    z = normalize(cross(x, y));
    return {"start", "start pose, 70 km over the Gulf of Alaska", camera, -1.0 * z, y};
}

// A camera at a geographic point and altitude, heading and pitch in degrees.
pose local_pose(const char* name, const char* title, double lat, double lon, double altitude_km, double heading,
                double pitch) {
    dvec up = from_lat_lon(lat, lon);
    dvec east = normalize(cross({0.0, 0.0, 1.0}, up));
    dvec north = cross(up, east);
    dvec level = std::cos(heading * deg) * north + std::sin(heading * deg) * east;
    dvec forward = std::cos(pitch * deg) * level + std::sin(pitch * deg) * up;
    dvec right = normalize(cross(forward, up));
    return {name, title, (1.0 + altitude_km / 6371.0) * up, forward, cross(right, forward)};
}

std::vector<pose> poses() {
    std::vector<pose> list;
    list.push_back(start_pose());
    list.push_back(local_pose("canada", "400 km over northern Canada, looking at the oval", 56.0, -98.0, 400.0, 10.0,
                              -22.0));
    // Over the terminator at 55 N: looking along it, the day side on one hand.
    {
        dvec along = normalize(cross(sun, {0.0, 0.0, 1.0}));
        dvec north = normalize(cross(along, sun));
        dvec n = normalize(std::cos(55.0 * deg) * along + std::sin(55.0 * deg) * north);
        dvec eye = (1.0 + 2000.0 / 6371.0) * n;
        dvec tangent = normalize(cross(sun, n));
        dvec forward = normalize(std::cos(-40.0 * deg) * tangent + std::sin(-40.0 * deg) * n);
        dvec right = normalize(cross(forward, n));
        list.push_back({"terminator", "the terminator from 2,000 km", eye, forward, cross(right, forward)});
    }
    {
        dvec side = normalize(cross(sun, {0.0, 0.0, 1.0}));
        dvec eye = 4.0 * normalize(-0.45 * sun + 0.75 * side + 0.55 * dvec{0.0, 0.0, 1.0});
        dvec forward = normalize(-1.0 * eye);
        dvec right = normalize(cross(forward, {0.0, 0.0, 1.0}));
        list.push_back({"planet", "the whole planet from 4 radii", eye, forward, cross(right, forward)});
    }
    return list;
}

int width = 1280, height = 720;
const float fixed_time = 30.0f;  // time_uniform for every lab frame, so images compare

void load_planet_textures() {
    for (int n = 1; n <= 4; ++n) {
        glActiveTexture(GL_TEXTURE0 + n);
        load_texture(planet_textures[n - 1].file, planet_textures[n - 1].internal_format);
        set_planet_texture_parameters(planet_textures[n - 1]);
    }
    glActiveTexture(GL_TEXTURE0);
}

// One pass as the viewer draws it.
void draw(GLhandleARB program, const pose& p) {
    dvec centre = p.eye + p.forward;
    const double eye3[3] = {p.eye.x, p.eye.y, p.eye.z};
    const double centre3[3] = {centre.x, centre.y, centre.z};
    const double up3[3] = {p.up.x, p.up.y, p.up.z};
    begin_proxy_pass(width, height, eye3, centre3, up3);
    glUseProgramObjectARB(program);
    float c[3] = {float(p.eye.x), float(p.eye.y), float(p.eye.z)};
    glUniform3fvARB(glGetUniformLocationARB(program, "C"), 1, c);
    for (int n = 1; n <= 4; ++n)
        glUniform1iARB(glGetUniformLocationARB(program, planet_textures[n - 1].sampler), n);
    glUniform1fARB(glGetUniformLocationARB(program, "time_uniform"), fixed_time);
    draw_proxy_sphere();
}

double seconds_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Median frame time in ns per pixel.
double time_frames(GLhandleARB program, const pose& p, int frames) {
    draw(program, p);
    glFinish();
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        double t0 = seconds_now();
        draw(program, p);
        glFinish();
        times.push_back(seconds_now() - t0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2] * 1e9 / (double(width) * height);
}

std::vector<unsigned char> read_frame() {
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// Top row first, as a PNG through ImageMagick.
void write_png(const std::vector<unsigned char>& rgb, const std::string& path) {
    std::string ppm = path + ".ppm";
    FILE* f = std::fopen(ppm.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    for (int y = height - 1; y >= 0; --y) std::fwrite(&rgb[size_t(y) * width * 3], 1, size_t(width) * 3, f);
    std::fclose(f);
    std::string command = "convert '" + ppm + "' '" + path + "' && rm -f '" + ppm + "'";
    if (std::system(command.c_str()) != 0) std::printf("could not convert %s\n", ppm.c_str());
}

// PSNR of 2x2-block means, over blocks where either image exceeds 2% in some channel.
double block_psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, double& coverage) {
    double sum = 0.0;
    long counted = 0, blocks = 0;
    for (int y = 0; y + 1 < height; y += 2) {
        for (int x = 0; x + 1 < width; x += 2) {
            double ma[3] = {0, 0, 0}, mb[3] = {0, 0, 0};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    for (int c = 0; c < 3; ++c) {
                        size_t i = (size_t(y + dy) * width + x + dx) * 3 + c;
                        ma[c] += a[i] * 0.25;
                        mb[c] += b[i] * 0.25;
                    }
            ++blocks;
            bool bright = false;
            for (int c = 0; c < 3; ++c) bright = bright || ma[c] > 0.02 * 255.0 || mb[c] > 0.02 * 255.0;
            if (!bright) continue;
            ++counted;
            for (int c = 0; c < 3; ++c) sum += (ma[c] - mb[c]) * (ma[c] - mb[c]);
        }
    }
    coverage = blocks ? double(counted) / blocks : 0.0;
    if (counted == 0) return 99.0;
    double mse = sum / (3.0 * counted);
    return mse <= 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

const char* floor_fragment =
    "varying vec3 world_position;\n"
    "void main(void) { gl_FragColor = vec4(0.1, 0.2, 0.3, 1.0); }\n";

}  // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    std::string image_dir;
    std::string only;
    std::string defines;  // prepended to the real-time program, to try settings
    int frames = 15;
    bool compare = true;              // -no-reference: timing only
    std::string fragment = "raytrace.txt";  // -fragment: another top file to time
    for (int i = 1; i < argc; ++i) {
        if (std::sscanf(argv[i], "%dx%d", &width, &height) == 2) continue;
        if (!std::strcmp(argv[i], "-images") && i + 1 < argc) image_dir = argv[++i];
        else if (!std::strcmp(argv[i], "-pose") && i + 1 < argc) only = argv[++i];
        else if (!std::strcmp(argv[i], "-frames") && i + 1 < argc) frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "-fragment") && i + 1 < argc) fragment = argv[++i];
        else if (!std::strcmp(argv[i], "-no-reference")) compare = false;
        else if (!std::strcmp(argv[i], "-define") && i + 1 < argc) defines += std::string("#define ") + argv[++i] + "\n";
        else {
            std::printf("usage: kestrova_shader_lab [WxH] [-images DIR] [-pose NAME] [-frames N] [-define \"NAME VALUE\"]... [-fragment FILE] [-no-reference]\n");
            return 2;
        }
    }
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutCreateWindow("Kestrova shader lab");
    glewInit();

    std::string vertex = read_shader_file("raytrace_vertex.txt");
    GLhandleARB realtime = 0;
    if (defines.empty()) {
        realtime = build_program_from_files("raytrace_vertex.txt", fragment.c_str());
    } else {
        std::string source = defines + read_shader_file(fragment.c_str());
        realtime = build_program(vertex.c_str(), source.c_str());
    }
    std::string reference_source = "#define KESTROVA_REFERENCE 1\n" + read_shader_file("raytrace.txt");
    GLhandleARB reference = compare ? build_program(vertex.c_str(), reference_source.c_str()) : 0;
    GLhandleARB floor_program = build_program(vertex.c_str(), floor_fragment);
    load_planet_textures();

    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("\n%dx%d, %s threads, median of %d frames, time_uniform %.0f s\n\n", width, height,
                threads ? threads : "all", frames, fixed_time);
    std::printf("| pose | ns/pixel | floor ns/pixel | x floor | PSNR dB | bright area |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const pose& p : poses()) {
        if (!only.empty() && only != p.name) continue;
        double floor_ns = time_frames(floor_program, p, frames);
        double ns = time_frames(realtime, p, frames);
        draw(realtime, p);
        glFinish();
        std::vector<unsigned char> image = read_frame();
        std::vector<unsigned char> truth = image;
        if (compare) {
            draw(reference, p);
            glFinish();
            truth = read_frame();
        }
        double coverage = 0.0;
        double psnr = compare ? block_psnr(image, truth, coverage) : 0.0;
        std::printf("| %s | %.2f | %.2f | %.2f | %.1f | %.0f%% |\n", p.title, ns, floor_ns, ns / floor_ns, psnr,
                    coverage * 100.0);
        std::fflush(stdout);
        if (!image_dir.empty()) {
            write_png(image, image_dir + "/look_" + p.name + ".png");
            if (compare) write_png(truth, image_dir + "/look_" + p.name + "_reference.png");
        }
    }
    return 0;
}

// The shader lab: draws the planet shader pair exactly as the viewer's render
// pass does (uniforms, texture units, matrices, proxy sphere, blending) at the
// poses of a pose file; times each frame against a trivial fragment shader
// over the same proxy; renders a reference variant (KESTROVA_REFERENCE: fine
// march, no skipping) and compares the real-time image with it. -series
// renders one pose over two minutes and looks for a short period in the motion.
// Run from the folder holding the shader files and tex/ (build/run).
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glu.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lab_metrics.h"
#include "lab_poses.h"
#include "planet_textures.h"
#include "proxy_pass.h"
#include "shader.h"
#include "texture.h"

extern char** environ;

namespace {

using lab::pose;

int width = 1280, height = 720;

void load_planet_textures() {
    for (int n = 1; n <= 4; ++n) {
        glActiveTexture(GL_TEXTURE0 + n);
        load_texture(planet_textures[n - 1].file, planet_textures[n - 1].internal_format);
        set_planet_texture_parameters(planet_textures[n - 1]);
    }
    glActiveTexture(GL_TEXTURE0);
}

// One pass as the viewer draws it, with the pose's field of view and time.
void draw(GLhandleARB program, const pose& p, double time_s) {
    lab::dvec centre = p.eye + p.forward;
    const double eye3[3] = {p.eye.x, p.eye.y, p.eye.z};
    const double centre3[3] = {centre.x, centre.y, centre.z};
    const double up3[3] = {p.up.x, p.up.y, p.up.z};
    begin_proxy_pass(width, height, eye3, centre3, up3);
    // The shared pass sets the viewer's 70 degrees; a pose may ask for another.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(p.fov_deg, double(width) / height, 0.1, 1000.0);
    gluLookAt(eye3[0], eye3[1], eye3[2], centre3[0], centre3[1], centre3[2], up3[0], up3[1], up3[2]);
    glMatrixMode(GL_MODELVIEW);
    glUseProgramObjectARB(program);
    float c[3] = {float(p.eye.x), float(p.eye.y), float(p.eye.z)};
    glUniform3fvARB(glGetUniformLocationARB(program, "C"), 1, c);
    for (int n = 1; n <= 4; ++n)
        glUniform1iARB(glGetUniformLocationARB(program, planet_textures[n - 1].sampler), n);
    glUniform1fARB(glGetUniformLocationARB(program, "time_uniform"), float(time_s));
    draw_proxy_sphere();
}

double seconds_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double cpu_seconds_now() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + 1e-9 * ts.tv_nsec;
}

// Median frame time in ns per pixel; cpu_ms gets the process's CPU time per
// frame (every renderer thread), which moves far less with the machine's load.
double time_frames(GLhandleARB program, const pose& p, int frames, double& cpu_ms) {
    draw(program, p, p.time_s);
    glFinish();
    std::vector<double> times;
    double cpu0 = cpu_seconds_now();
    for (int i = 0; i < frames; ++i) {
        double t0 = seconds_now();
        draw(program, p, p.time_s);
        glFinish();
        times.push_back(seconds_now() - t0);
    }
    cpu_ms = (cpu_seconds_now() - cpu0) * 1e3 / frames;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2] * 1e9 / (double(width) * height);
}

// Process CPU time per frame in ms, the programs' frames taken in turn (the
// real-time one, any -also files, the floor) so that all see the same load
// and clock: with LP_NUM_THREADS=1 this is the figure to compare builds by,
// far steadier than wall time.
double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void measure_cpu(const std::vector<pose>& poses, const std::vector<GLhandleARB>& programs,
                 const std::vector<std::string>& names, int frames) {
    for (const pose& p : poses) {
        std::vector<std::vector<double>> times(programs.size());
        for (int i = 0; i <= frames; ++i) {
            for (size_t k = 0; k < programs.size(); ++k) {
                double t0 = process_cpu_seconds();
                draw(programs[k], p, p.time_s);
                glFinish();
                // The first frame of each compiles and warms up.
                if (i > 0) times[k].push_back(process_cpu_seconds() - t0);
            }
        }
        // The median, and the fastest frame: on a shared machine the others'
        // load only ever adds time, so the fastest is the steadier figure.
        std::vector<double> ms, fastest;
        for (std::vector<double>& t : times) {
            std::sort(t.begin(), t.end());
            ms.push_back(t[t.size() / 2] * 1e3);
            fastest.push_back(t[0] * 1e3);
        }
        std::printf("cpu %s: %.2f ms a frame (fastest %.2f), floor %.2f ms, %.2f floors\n", p.name.c_str(), ms[0],
                    fastest[0], ms.back(), ms[0] / ms.back());
        for (size_t k = 1; k + 1 < ms.size(); ++k)
            std::printf("cpu %s with %s: %.2f ms a frame (fastest %.2f), %.2f floors, %.3f of the first (fastest %.3f)\n",
                        p.name.c_str(), names[k].c_str(), ms[k], fastest[k], ms[k] / ms.back(), ms[k] / ms[0],
                        fastest[k] / fastest[0]);
        std::fflush(stdout);
    }
}

lab::frame read_frame() {
    lab::frame f;
    f.width = width;
    f.height = height;
    f.rgb.resize(size_t(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, f.rgb.data());
    return f;
}

lab::frame render(GLhandleARB program, const pose& p, double time_s) {
    draw(program, p, time_s);
    glFinish();
    return read_frame();
}

// Top row first, as a PNG through ImageMagick, started without a shell so
// that no character of the path means anything but itself.
void write_png(const lab::frame& f, const std::string& path) {
    std::string ppm = path + ".ppm";
    FILE* file = std::fopen(ppm.c_str(), "wb");
    if (!file) {
        std::printf("could not write %s\n", ppm.c_str());
        return;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", f.width, f.height);
    for (int y = f.height - 1; y >= 0; --y) std::fwrite(&f.rgb[size_t(y) * f.width * 3], 1, size_t(f.width) * 3, file);
    std::fclose(file);
    std::string in = "ppm:" + ppm, out = "png:" + path;
    char* args[] = {const_cast<char*>("convert"), &in[0], &out[0], nullptr};
    pid_t child = 0;
    int status = 0;
    if (posix_spawnp(&child, "convert", nullptr, nullptr, args, environ) != 0 || waitpid(child, &status, 0) < 0 ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("could not convert %s\n", ppm.c_str());
    else
        std::remove(ppm.c_str());
}

const char* floor_fragment =
    "varying vec3 world_position;\n"
    "void main(void) { gl_FragColor = vec4(0.1, 0.2, 0.3, 1.0); }\n";

// The table of timings and figures, one row per pose.
void measure_poses(const std::vector<pose>& poses, GLhandleARB realtime, GLhandleARB reference,
                   GLhandleARB floor_program, int frames, const std::string& image_dir) {
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("\n%dx%d, %s threads, median of %d frames\n\n", width, height, threads ? threads : "all", frames);
    std::printf("| pose | view | ns/pixel | floor ns/pixel | x floor | PSNR dB | RMS levels R/G/B | grain (reference) "
                "| bright area |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const pose& p : poses) {
        double floor_cpu_ms = 0.0, cpu_ms = 0.0;
        double floor_ns = time_frames(floor_program, p, frames, floor_cpu_ms);
        double ns = time_frames(realtime, p, frames, cpu_ms);
        lab::frame image = render(realtime, p, p.time_s);
        std::printf("| %s | %s | %.2f | %.2f | %.2f |", p.name.c_str(), p.title.c_str(), ns, floor_ns, ns / floor_ns);
        if (reference) {
            lab::frame truth = render(reference, p, p.time_s);
            lab::comparison c = lab::compare_frames(image, truth);
            std::printf(" %.1f | %.1f / %.1f / %.1f | %.1f (%.1f) | %.0f%% |\n", c.psnr_db, c.rms_levels[0],
                        c.rms_levels[1], c.rms_levels[2], c.grain, c.reference_grain, c.coverage * 100.0);
            std::printf("alternation %s: 2-row %.2f levels (reference %.2f)\n", p.name.c_str(),
                        lab::two_row_alternation(image, truth), lab::two_row_alternation(truth, image));
            if (!image_dir.empty()) write_png(truth, image_dir + "/look_" + p.name + "_reference.png");
        } else {
            std::printf(" - | - | - | - |\n");
        }
        std::printf("cpu per frame %s: %.1f ms (floor %.1f ms)\n", p.name.c_str(), cpu_ms, floor_cpu_ms);
        std::fflush(stdout);
        if (!image_dir.empty()) write_png(image, image_dir + "/look_" + p.name + ".png");
    }
}

// Frames a second apart from time_uniform 0, and the pair of frames at least
// five seconds apart that look most alike: a motion with a short period
// shows it as a pair closer than neighbouring frames are.
void measure_series(const pose& p, GLhandleARB realtime, int seconds, const std::string& image_dir) {
    const int min_lag = 5;
    std::printf("\nseries at %s (%s), %dx%d, %d frames 1 s apart, time_uniform 0 to %d s\n", p.name.c_str(),
                p.title.c_str(), width, height, seconds + 1, seconds);
    std::vector<lab::block_sums> frames;
    for (int t = 0; t <= seconds; ++t) frames.push_back(lab::sum_blocks(render(realtime, p, t)));
    double next = lab::median_psnr_at_lag(frames, 1);
    std::printf("frames 1 s apart: median %.1f dB; %d s apart: median %.1f dB\n", next, min_lag,
                lab::median_psnr_at_lag(frames, min_lag));
    std::vector<lab::similar_pair> candidates = lab::most_similar_lags(frames, min_lag, 3);
    if (candidates.empty()) {
        std::printf("too few frames for lags of %d s\n", min_lag);
        return;
    }
    // The grid holds whole seconds; a period between them shows only once the lag is refined.
    double best_db = -1.0, best_lag = 0.0, best_start = 0.0;
    auto similarity_from = [&](double start) {
        lab::block_sums first = lab::sum_blocks(render(realtime, p, start));
        return [&, start, first](double lag) {
            if (lag < min_lag) return -1.0;
            return lab::block_psnr(first, lab::sum_blocks(render(realtime, p, start + lag)));
        };
    };
    for (const lab::similar_pair& s : candidates) {
        double db = 0.0;
        double lag = lab::refine_peak(similarity_from(s.first), s.second - s.first, 1.0, 3, db);
        std::printf("  lag %d s (t = %d and %d s): %.1f dB; refined: %.1f dB at lag %.3f s\n", s.second - s.first,
                    s.first, s.second, s.psnr_db, db, lag);
        if (db > best_db) {
            best_db = db;
            best_lag = lag;
            best_start = s.first;
        }
    }
    std::printf("most similar pair >= %d s apart: %.1f dB at lag %.2f s (t = %.2f and %.2f s)\n", min_lag, best_db,
                best_lag, best_start, best_start + best_lag);
    std::printf("short period: %s\n", best_db > next ? "yes, that pair is more alike than frames 1 s apart"
                                                     : "none found, no pair is more alike than frames 1 s apart");
    // A repeat at some lag is one at every multiple of the period too: the
    // shortest whole fraction of the lag that is nearly as alike is the period.
    if (best_db > next) {
        double period = best_lag, period_db = best_db;
        for (int k = int(best_lag / min_lag); k >= 2; --k) {
            double db = 0.0;
            double lag = lab::refine_peak(similarity_from(best_start), best_lag / k, 1.0 / k, 3, db);
            if (db >= best_db - 3.0) {
                period = lag;
                period_db = db;
                break;
            }
        }
        std::printf("period: %.2f s (%.1f dB)\n", period, period_db);
    }
    if (!image_dir.empty()) {
        write_png(render(realtime, p, best_start), image_dir + "/series_" + p.name + "_a.png");
        write_png(render(realtime, p, best_start + best_lag), image_dir + "/series_" + p.name + "_b.png");
    }
}

// ---- figures of the sky: stars counted, and the airglow ring along the night limb

// The sun's direction as the generated shader constants give it, or zero.
lab::dvec generated_sun_direction() {
    std::ifstream in("aurora_generated.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    size_t at = s.find("sun_direction = vec3(");
    lab::dvec sun{0.0, 0.0, 0.0};
    if (at == std::string::npos ||
        std::sscanf(s.c_str() + at, "sun_direction = vec3(%lf, %lf, %lf)", &sun.x, &sun.y, &sun.z) != 3)
        std::printf("no sun_direction in aurora_generated.txt\n");
    return sun;
}

// Cuts across the ring of the airglow layer (97 km) where the limb is in the
// night, each from 1.5 pixels inside the ground's limb to 2 outside the layer:
// one cut per pixel of the ring's length.
std::vector<lab::ring_cut> airglow_ring_cuts(const pose& p, lab::dvec sun) {
    std::vector<lab::ring_cut> cuts;
    double d = lab::length(p.eye);
    lab::dvec centre = (-1.0 / d) * p.eye;
    lab::dvec e1 = lab::normalize(lab::cross(centre, std::fabs(centre.z) < 0.9 ? lab::dvec{0, 0, 1} : lab::dvec{1, 0, 0}));
    lab::dvec e2 = lab::cross(centre, e1);
    lab::dvec right = lab::normalize(lab::cross(p.forward, p.up));
    double scale = 0.5 * height / std::tan(0.5 * p.fov_deg * M_PI / 180.0);
    double pixel = 1.0 / scale;  // radians a pixel near the middle of the frame
    double ground = std::asin(1.0 / d), layer = std::asin((1.0 + 97.0 / 6371.0) / d);
    auto at = [&](double angle, double theta, double& x, double& y) {
        lab::dvec v = std::cos(angle) * centre + std::sin(angle) * (std::cos(theta) * e1 + std::sin(theta) * e2);
        double ahead = lab::dot(v, p.forward);
        if (ahead <= 1e-6) return false;
        x = 0.5 * width + scale * lab::dot(v, right) / ahead;
        y = 0.5 * height + scale * lab::dot(v, p.up) / ahead;
        return true;
    };
    int count = std::max(16, int(std::ceil(2.0 * M_PI * std::tan(layer) * scale)));
    for (int k = 0; k < count; ++k) {
        double theta = 2.0 * M_PI * k / count;
        lab::dvec v = std::cos(ground) * centre + std::sin(ground) * (std::cos(theta) * e1 + std::sin(theta) * e2);
        lab::dvec limb = lab::normalize(p.eye + std::sqrt(d * d - 1.0) * v);
        if (lab::dot(limb, sun) > -0.2) continue;
        lab::ring_cut c{};
        if (at(ground - 1.5 * pixel, theta, c.x0, c.y0) && at(layer + 2.0 * pixel, theta, c.x1, c.y1)) cuts.push_back(c);
    }
    return cuts;
}

void measure_sky(const std::vector<pose>& poses, GLhandleARB realtime, bool stars, bool ring) {
    lab::dvec sun = generated_sun_direction();
    for (const pose& p : poses) {
        lab::frame image = render(realtime, p, p.time_s);
        if (stars)
            std::printf("stars %s: %d in the frame, %d in its top third\n", p.name.c_str(),
                        lab::count_point_sources(image, 0, height), lab::count_point_sources(image, 0, height / 3));
        if (ring) {
            lab::ring_figures r = lab::ring_continuity(image, airglow_ring_cuts(p, sun));
            std::printf("airglow ring %s: %d cuts on the night limb, mean peak green %.1f, %.1f%% below 0.3 of it\n",
                        p.name.c_str(), r.cuts, r.mean, 100.0 * r.below_share);
        }
        std::fflush(stdout);
    }
}

// The ground by day, at the poses made for it: the open sea against the land
// at noon (boxes where noon_down shows each: the sea in the frame's left
// fifth, away from the glint; the land in its lower right corner), the
// glint's flat top looking sunward, the ice's colour and the twilight sky's.
void measure_ground(const std::vector<pose>& poses, GLhandleARB realtime) {
    auto text = [](const lab::box_colour& c) {
        char s[64];
        std::snprintf(s, sizeof s, "(%.0f, %.0f, %.0f)", c.rgb[0], c.rgb[1], c.rgb[2]);
        return std::string(s);
    };
    for (const pose& p : poses) {
        if (p.name != "noon_down" && p.name != "glint_sunward" && p.name != "antarctica" && p.name != "twilight")
            continue;
        lab::frame image = render(realtime, p, p.time_s);
        if (p.name == "noon_down") {
            lab::box_colour sea = lab::box_mean(image, {0.015, 0.03, 0.195, 0.97});
            lab::box_colour land = lab::box_mean(image, {0.805, 0.625, 0.99, 0.985});
            double ratio = (sea.rgb[0] + sea.rgb[1] + sea.rgb[2]) / std::max(land.rgb[0] + land.rgb[1] + land.rgb[2], 1.0);
            std::printf("ground noon_down: open sea %s, land %s, sea over land %.3f (R + G + B)\n", text(sea).c_str(),
                        text(land).c_str(), ratio);
        } else if (p.name == "glint_sunward") {
            lab::glint_figures g = lab::glint_top(image);
            std::printf("ground glint_sunward: %d glint pixels, the brightest (%d, %d, %d), %.1f %% within 10 levels of it\n",
                        g.pixels, g.brightest[0], g.brightest[1], g.brightest[2], 100.0 * g.near_top);
        } else if (p.name == "antarctica") {
            std::printf("ground antarctica: ice %s\n", text(lab::box_mean(image, {0.35, 0.6, 0.65, 0.9})).c_str());
        } else {
            std::printf("ground twilight: upper sky %s\n", text(lab::box_mean(image, {0.0, 0.0, 1.0, 0.1})).c_str());
        }
        std::fflush(stdout);
    }
}

// Shapes that move, not only brightness: how far the curtains' lower borders
// move at fixed columns from time_uniform 0 to 30 s, and the largest change
// of any pixel between frames 1/24 s apart (a still camera: nothing may jump).
void measure_motion(const pose& p, GLhandleARB realtime, const std::string& image_dir) {
    const double span = 30.0, frame_step = 1.0 / 24.0;
    lab::frame first = render(realtime, p, 0.0), last = render(realtime, p, span);
    int columns = 0;
    std::vector<int> before = lab::lower_borders(first), after = lab::lower_borders(last);
    double moved = lab::median_border_move(before, after, columns);
    int far_moves = 0;
    for (size_t x = 0; x < before.size(); ++x) far_moves += before[x] >= 0 && after[x] >= 0 && std::abs(before[x] - after[x]) >= 12;
    std::printf("\nmotion at %s (%s), %dx%d\n", p.name.c_str(), p.title.c_str(), width, height);
    std::printf("lower borders moved a median of %.1f px from t = 0 to %.0f s (%d columns with a border in both, "
                "%d of them by 12 px or more)\n",
                moved, span, columns, far_moves);
    int most = 0;
    double most_at = 0.0;
    for (double t = 0.0; t <= span; t += 5.0) {
        int change = lab::largest_change(render(realtime, p, t), render(realtime, p, t + frame_step));
        if (change > most) {
            most = change;
            most_at = t;
        }
    }
    // Where it is, and how many pixels change by more than 16 levels there.
    lab::frame jump_a = render(realtime, p, most_at), jump_b = render(realtime, p, most_at + frame_step);
    int most_x = 0, most_y = 0, over = 0;
    for (size_t i = 0; i < jump_a.rgb.size(); ++i) {
        int d = std::abs(int(jump_a.rgb[i]) - int(jump_b.rgb[i]));
        over += d > 16;
        if (d == most) {
            most_x = int(i / 3) % jump_a.width;
            most_y = jump_a.height - 1 - int(i / 3) / jump_a.width;  // rows are stored bottom up
        }
    }
    std::printf("largest change of a pixel between frames 1/24 s apart: %d levels (at t = %.0f s, pixel %d,%d from the "
                "top left, %d channel values over 16; pairs every 5 s)\n",
                most, most_at, most_x, most_y, over);
    if (!image_dir.empty()) {
        write_png(first, image_dir + "/motion_" + p.name + "_0.png");
        write_png(last, image_dir + "/motion_" + p.name + "_30.png");
        write_png(jump_a, image_dir + "/motion_" + p.name + "_jump_a.png");
        write_png(jump_b, image_dir + "/motion_" + p.name + "_jump_b.png");
    }
}

// Shimmer: each pose and the same pose turned right by 0.3 of a pixel, as a
// camera panning slowly does from one frame to the next; the share of light
// pixels that change by more than 25 % once the turn is undone (and, beside
// it, without undoing it). Sub-pixel detail that is filtered moves smoothly;
// detail that aliases jumps.
void measure_shimmer_of_poses(const std::vector<pose>& poses, GLhandleARB realtime, const std::string& image_dir) {
    const double turn_pixels = 0.3, change = 0.25;
    const int light_level = 32;
    std::printf("\nshimmer, %dx%d: the camera turned right by %.1f px; light pixels: largest channel >= %d\n\n", width,
                height, turn_pixels, light_level);
    std::printf("| pose | light pixels | changed > %.0f %% | unmoved, changed > %.0f %% |\n", change * 100.0,
                change * 100.0);
    std::printf("|---|---:|---:|---:|\n");
    for (const pose& p : poses) {
        double pixel_angle = 2.0 * std::tan(0.5 * p.fov_deg * 3.14159265358979 / 180.0) / height;
        double turn = turn_pixels * pixel_angle;
        pose turned = p;
        lab::dvec right = lab::normalize(lab::cross(p.forward, p.up));
        turned.forward = lab::normalize(std::cos(turn) * p.forward + std::sin(turn) * right);
        lab::frame a = render(realtime, p, p.time_s);
        lab::frame b = render(realtime, turned, p.time_s);
        lab::shimmer_figures s = lab::measure_shimmer(a, b, p.fov_deg, turn, light_level, change);
        std::printf("| %s | %d | %.2f %% | %.2f %% |\n", p.name.c_str(), s.light_pixels, s.changed * 100.0,
                    s.changed_raw * 100.0);
        std::fflush(stdout);
        if (!image_dir.empty()) {
            write_png(a, image_dir + "/shimmer_" + p.name + "_a.png");
            write_png(b, image_dir + "/shimmer_" + p.name + "_b.png");
        }
    }
}

void usage() {
    std::printf(
        "usage: kestrova_shader_lab [WxH] [-poses FILE] [-only NAME[,NAME...]] [-list] [-images DIR] [-frames N]\n"
        "                           [-define \"NAME VALUE\"]... [-fragment FILE] [-no-reference]\n"
        "                           [-series NAME [-seconds N]] [-cpu [-also FILE]...] [-stars] [-ring]\n"
        "                           [-motion NAME] [-shimmer] [-ground]\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string image_dir, only, series, motion, pose_file = KESTROVA_LAB_POSES;
    std::string defines;  // prepended to the real-time program, to try settings
    int frames = 15, seconds = 120;
    bool compare = true;                    // -no-reference: timing only
    bool list = false;
    bool cpu = false;                       // -cpu: process CPU time per frame, no table
    bool stars = false, ring = false;       // -stars, -ring: figures of the sky, no table
    bool shimmer = false;                   // -shimmer: the turn figure instead of the table
    bool ground = false;                    // -ground: the day side's figures instead of the table
    std::string fragment = "raytrace.txt";  // -fragment: another top file to time
    std::vector<std::string> also;           // -also: more top files, timed in turn with -cpu
    for (int i = 1; i < argc; ++i) {
        bool more = i + 1 < argc;
        if (std::sscanf(argv[i], "%dx%d", &width, &height) == 2) continue;
        if (!std::strcmp(argv[i], "-images") && more) image_dir = argv[++i];
        else if (!std::strcmp(argv[i], "-poses") && more) pose_file = argv[++i];
        else if ((!std::strcmp(argv[i], "-only") || !std::strcmp(argv[i], "-pose")) && more) only = argv[++i];
        else if (!std::strcmp(argv[i], "-series") && more) series = argv[++i];
        else if (!std::strcmp(argv[i], "-seconds") && more) seconds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "-motion") && more) motion = argv[++i];
        else if (!std::strcmp(argv[i], "-frames") && more) frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "-fragment") && more) fragment = argv[++i];
        else if (!std::strcmp(argv[i], "-also") && more) also.push_back(argv[++i]);
        else if (!std::strcmp(argv[i], "-no-reference")) compare = false;
        else if (!std::strcmp(argv[i], "-list")) list = true;
        else if (!std::strcmp(argv[i], "-cpu")) cpu = true;
        else if (!std::strcmp(argv[i], "-stars")) stars = true;
        else if (!std::strcmp(argv[i], "-ring")) ring = true;
        else if (!std::strcmp(argv[i], "-shimmer")) shimmer = true;
        else if (!std::strcmp(argv[i], "-ground")) ground = true;
        else if (!std::strcmp(argv[i], "-define") && more) defines += std::string("#define ") + argv[++i] + "\n";
        else {
            usage();
            return 2;
        }
    }
    if (width < 2 || height < 2 || width > 16384 || height > 16384 || frames < 1 || seconds < 1) {
        usage();
        return 2;
    }
    std::vector<pose> all, poses;
    std::string error;
    if (!lab::read_pose_file(pose_file, all, error) || !lab::select_poses(all, !series.empty() ? series : !motion.empty() ? motion : only, poses, error)) {
        std::printf("%s\n", error.c_str());
        return 2;
    }
    if (list) {
        for (const pose& p : poses) std::printf("%s: %s\n", p.name.c_str(), p.title.c_str());
        return 0;
    }
    if ((!series.empty() || !motion.empty()) && poses.size() != 1) {
        std::printf("-series and -motion take one pose name\n");
        return 2;
    }

    glutInit(&argc, argv);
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
    load_planet_textures();
    if (!series.empty()) {
        measure_series(poses[0], realtime, seconds, image_dir);
        return 0;
    }
    if (cpu) {
        std::vector<GLhandleARB> programs{realtime};
        std::vector<std::string> names{fragment};
        for (const std::string& file : also) {
            programs.push_back(build_program(vertex.c_str(), (defines + read_shader_file(file.c_str())).c_str()));
            names.push_back(file);
        }
        programs.push_back(build_program(vertex.c_str(), floor_fragment));
        names.push_back("floor");
        measure_cpu(poses, programs, names, frames);
        return 0;
    }
    if (stars || ring) {
        measure_sky(poses, realtime, stars, ring);
        return 0;
    }
    if (!motion.empty()) {
        measure_motion(poses[0], realtime, image_dir);
        return 0;
    }
    if (shimmer) {
        measure_shimmer_of_poses(poses, realtime, image_dir);
        return 0;
    }
    if (ground) {
        measure_ground(poses, realtime);
        return 0;
    }
    std::string reference_source = "#define KESTROVA_REFERENCE 1\n" + read_shader_file("raytrace.txt");
    GLhandleARB reference = compare ? build_program(vertex.c_str(), reference_source.c_str()) : 0;
    GLhandleARB floor_program = build_program(vertex.c_str(), floor_fragment);
    measure_poses(poses, realtime, reference, floor_program, frames, image_dir);
    return 0;
}

// Generates the three aurora textures and the shader constants that go with
// them, deterministically from a fixed seed. Usage:
//   kestrova_texgen <tex folder> <generated include file>
// The layout of every channel is in aurora_layout.h and TEXTURES.md.
#include <cstdio>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "aurora_layout.h"
#include "distance_field.h"
#include "jpeg_file.h"

namespace {

using namespace aurora_layout;

const double pi = 3.14159265358979323846;
const double deg = pi / 180.0;

struct dvec3 {
    double x, y, z;
};
dvec3 operator*(double s, dvec3 a) { return {s * a.x, s * a.y, s * a.z}; }
dvec3 operator-(dvec3 a, dvec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(dvec3 a, dvec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
dvec3 cross(dvec3 a, dvec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
dvec3 normalize(dvec3 a) { return (1.0 / std::sqrt(dot(a, a))) * a; }
dvec3 from_lat_lon(double lat, double lon) {
    return {std::cos(lat * deg) * std::cos(lon * deg), std::cos(lat * deg) * std::sin(lon * deg), std::sin(lat * deg)};
}

// The magnetic map frame: z at the geomagnetic pole, x toward magnetic midnight.
struct map_frame {
    dvec3 x, y, z;
};
map_frame magnetic_frame() {
    map_frame f;
    f.z = from_lat_lon(pole_lat_deg, pole_lon_deg);
    dvec3 night = {-sun_direction[0], -sun_direction[1], -sun_direction[2]};
    f.x = normalize(night - dot(night, f.z) * f.z);
    f.y = cross(f.z, f.x);
    return f;
}

// splitmix64: a tiny, portable generator, so the textures are the same everywhere.
struct random_source {
    uint64_t state;
    double next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return double(z >> 11) * (1.0 / 9007199254740992.0);
    }
    double range(double lo, double hi) { return lo + (hi - lo) * next(); }
};

// A sum of a few sines of an angle: smooth, band-limited noise along a loop.
// Whole frequencies, so it closes on itself after one turn.
struct wave {
    double amplitude[4], frequency[4], phase[4];
    double operator()(double u) const {
        double s = 0.0;
        for (int i = 0; i < 4; ++i) s += amplitude[i] * std::sin(frequency[i] * u + phase[i]);
        return s;
    }
};
wave make_wave(random_source& rng, double amplitude, double frequency) {
    wave w;
    for (int i = 0; i < 4; ++i) {
        double octave = std::pow(2.1, i);
        w.amplitude[i] = amplitude / octave * rng.range(0.6, 1.0);
        w.frequency[i] = std::max(1.0, std::round(frequency * octave * rng.range(0.8, 1.25)));
        w.phase[i] = rng.range(0.0, 2.0 * pi);
    }
    return w;
}

// One auroral sheet: a closed, folded loop around the magnetic pole. Only
// part of it shines (its window in local time); the rest is a dark sheet.
struct arc {
    double centre, half_width;  // lit window: local-time angle (radians from midnight)
    double offset_deg;          // equatorward shift from the oval's centre line
    double brightness;          // 0..1
    double energy_code;         // 0..1 (log-spaced energy)
    wave fold, drift, envelope, energy;
};

// Magnetic colatitude of the oval's centre line, expanded for a storm.
double oval_colatitude_deg(double mlt_angle) { return 21.0 + 6.0 * std::cos(mlt_angle); }

// Lit fraction of a loop at local-time angle u: 1 inside the window, a
// smooth fade over `fade` radians at its ends.
double window(const arc& a, double u, double fade) {
    double d = std::remainder(u - a.centre, 2.0 * pi);
    double x = (a.half_width - std::fabs(d)) / fade;
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

struct vertex {
    double x, y;  // continuous texel coordinates (texel centres at integers, y down)
    float brightness, energy;
};

std::vector<vertex> trace_loop(const arc& a, int count) {
    std::vector<vertex> loop(count);
    for (int k = 0; k < count; ++k) {
        double u = 2.0 * pi * k / count;
        // An arc's end tapers: its brightness fades over 0.3 radians (some
        // 900 km), and over twice that its electrons soften, so the lower
        // border rises and the curtain thins toward the end.
        double end = window(a, u, 0.3);
        double level = a.brightness * end * end * std::clamp(0.55 + a.envelope(u), 0.0, 1.0);
        double soften = 0.18 * (1.0 - window(a, u, 0.6));
        double mlt = u + a.fold(u);  // runs back on itself where the fold's slope exceeds 1
        double colat = (oval_colatitude_deg(mlt) + a.offset_deg + a.drift(u)) * deg;
        double qx = std::sin(colat) * std::cos(mlt), qy = std::sin(colat) * std::sin(mlt);
        loop[k].x = (qx / map_half_extent + 1.0) * 0.5 * map_size - 0.5;
        loop[k].y = (1.0 - qy / map_half_extent) * 0.5 * map_size - 0.5;
        loop[k].brightness = float(level);
        loop[k].energy = float(std::clamp(a.energy_code + a.energy(u) - soften, 0.02, 1.0));
    }
    return loop;
}

// A vertex that counts as a sheet: bright enough to reach one level of R.
bool lit(const vertex& v) { return v.brightness * 255.0 >= 1.0; }

struct aurora_map {
    std::vector<float> distance_km;  // signed
    std::vector<float> brightness, energy;
};

// Signed distance (in km) of every texel centre to the lit parts of the
// loops, with the brightness and energy of the nearest lit point. Near them
// (within near_texels) the distance is exact to the polyline; farther out it
// is the distance to the curve point held by the nearest texel that has one.
// The sign flips across every loop, lit or dark, so across a dark part the
// field steps from +d to -d: a seam that no march may take for a sheet (its
// step is far larger than the ray's move could make it), and that lets the
// march jump over the dark parts.
aurora_map signed_field(const std::vector<std::vector<vertex>>& loops) {
    const int near_texels = 6;
    size_t n = size_t(map_size) * map_size;
    std::vector<float> d2(n, 1e30f);
    std::vector<int> owner_loop(n, -1), owner_vertex(n, -1);
    for (size_t l = 0; l < loops.size(); ++l) {
        const std::vector<vertex>& loop = loops[l];
        for (size_t k = 0; k < loop.size(); ++k) {
            if (!lit(loop[k])) continue;
            int cx = int(std::lround(loop[k].x)), cy = int(std::lround(loop[k].y));
            for (int y = cy - near_texels; y <= cy + near_texels; ++y) {
                if (y < 0 || y >= map_size) continue;
                for (int x = cx - near_texels; x <= cx + near_texels; ++x) {
                    if (x < 0 || x >= map_size) continue;
                    double dx = x - loop[k].x, dy = y - loop[k].y;
                    float e = float(dx * dx + dy * dy);
                    size_t i = size_t(y) * map_size + x;
                    if (e < d2[i]) {
                        d2[i] = e;
                        owner_loop[i] = int(l);
                        owner_vertex[i] = int(k);
                    }
                }
            }
        }
    }
    // The nearest lit vertex's two segments give the exact distance to the polyline.
    auto segment_distance = [&](int l, int k, double px, double py) {
        const std::vector<vertex>& loop = loops[l];
        int m = int(loop.size());
        const vertex& v = loop[k];
        double best = (px - v.x) * (px - v.x) + (py - v.y) * (py - v.y);  // a lit vertex alone
        for (int side = -1; side <= 1; side += 2) {
            const vertex& a = loop[k];
            const vertex& b = loop[(k + side + m) % m];
            if (!lit(b)) continue;
            double ex = b.x - a.x, ey = b.y - a.y;
            double t = std::clamp(((px - a.x) * ex + (py - a.y) * ey) / std::max(ex * ex + ey * ey, 1e-12), 0.0, 1.0);
            double dx = px - (a.x + t * ex), dy = py - (a.y + t * ey);
            best = std::min(best, dx * dx + dy * dy);
        }
        return std::sqrt(best);
    };
    std::vector<unsigned char> seeded(n);
    for (size_t i = 0; i < n; ++i) seeded[i] = owner_loop[i] >= 0 && d2[i] <= 0.5f;
    std::vector<int> nearest = distance_field::nearest(seeded, map_size, map_size);

    // Even-odd parity of all loops together, row by row: the sign of the field.
    std::vector<unsigned char> parity(n, 0);
    for (const std::vector<vertex>& loop : loops) {
        size_t m = loop.size();
        for (size_t k = 0; k < m; ++k) {
            const vertex& a = loop[k];
            const vertex& b = loop[(k + 1) % m];
            int y0 = int(std::ceil(std::min(a.y, b.y))), y1 = int(std::ceil(std::max(a.y, b.y)));
            for (int y = std::max(y0, 0); y < std::min(y1, map_size); ++y) {
                double t = (y - a.y) / (b.y - a.y);
                double x = a.x + t * (b.x - a.x);
                int first = std::max(0, int(std::ceil(x)));
                if (first < map_size) parity[size_t(y) * map_size + first] ^= 1;
            }
        }
    }
    for (int y = 0; y < map_size; ++y) {
        unsigned char p = 0;
        for (int x = 0; x < map_size; ++x) {
            size_t i = size_t(y) * map_size + x;
            p ^= parity[i];
            parity[i] = p;
        }
    }

    aurora_map m;
    m.distance_km.assign(n, 0.0f);
    m.brightness.assign(n, 0.0f);
    m.energy.assign(n, 0.0f);
    for (int y = 0; y < map_size; ++y) {
        for (int x = 0; x < map_size; ++x) {
            size_t i = size_t(y) * map_size + x;
            int l = owner_loop[i], k = owner_vertex[i];
            double texels;
            // A stamp reaches every texel within near_texels - 1 of its
            // vertex, so only there is the stamped vertex surely the nearest.
            if (l >= 0 && d2[i] <= float((near_texels - 1) * (near_texels - 1))) {
                texels = segment_distance(l, k, x, y);
            } else {
                int s = nearest[i];
                l = owner_loop[s];
                k = owner_vertex[s];
                const vertex& v = loops[l][k];
                // The nearest seed texel's centre lies within half a texel
                // diagonal of its curve point, so this is at most a diagonal
                // more than the true distance: take that off.
                texels = std::hypot(x - v.x, y - v.y) - std::sqrt(2.0);
            }
            m.distance_km[i] = float((parity[i] ? 1.0 : -1.0) * texels * map_km_per_texel);
            m.brightness[i] = loops[l][k].brightness;
            m.energy[i] = loops[l][k].energy;
        }
    }
    return m;
}

aurora_map make_aurora_map(const map_frame& frame) {
    // Where the start pose sits on the map, so the storm arcs pass over it.
    dvec3 start = normalize({-0.467287, -0.223999, 0.868115});
    double start_mlt = std::atan2(dot(start, frame.y), dot(start, frame.x));
    double start_colat = std::acos(dot(start, frame.z)) / deg;

    random_source rng{20261222};
    std::vector<arc> arcs;
    // Quiet-time oval all around, poleward of the storm arcs: a few keV.
    for (int i = 0; i < 4; ++i) {
        arc a;
        a.centre = rng.range(-1.5, 1.5);
        a.half_width = rng.range(1.3, 2.6);
        a.offset_deg = -3.5 + 1.6 * i + rng.range(-0.4, 0.4);
        a.brightness = rng.range(0.35, 0.7);
        a.energy_code = rng.range(0.6, 0.72);
        arcs.push_back(a);
    }
    // Storm-time arcs spread equatorward through the evening sector, over the
    // start pose: harder electrons, whose brightest parts reach below 100 km.
    double start_offset = start_colat - oval_colatitude_deg(start_mlt);
    for (int i = 0; i < 5; ++i) {
        arc a;
        a.centre = start_mlt + rng.range(-0.2, 0.15);
        a.half_width = rng.range(0.55, 1.1);
        a.offset_deg = start_offset - 6.0 + 1.5 * i + rng.range(-0.3, 0.3);
        a.brightness = rng.range(0.55, 1.0);
        a.energy_code = rng.range(0.72, 0.86);
        arcs.push_back(a);
    }
    std::vector<std::vector<vertex>> loops;
    for (arc& a : arcs) {
        a.fold = make_wave(rng, 0.012, 55.0);
        a.drift = make_wave(rng, 0.35, 9.0);
        a.envelope = make_wave(rng, 0.45, 14.0);
        a.energy = make_wave(rng, 0.1, 20.0);
        loops.push_back(trace_loop(a, 1 << 16));
    }
    std::printf("kestrova_texgen: start pose at magnetic colatitude %.1f, local-time angle %.1f degrees\n",
                start_colat, start_mlt / deg);
    return signed_field(loops);
}

// The G level offset x (level - 127.5) whose decoded distance is d km.
double code_of_distance(double d) {
    double lo = 0.0, hi = 127.5, target = std::fabs(d);
    if (distance_of_code(hi) <= target) return d < 0.0 ? -hi : hi;
    for (int i = 0; i < 60; ++i) {
        double mid = 0.5 * (lo + hi);
        (distance_of_code(mid) < target ? lo : hi) = mid;
    }
    return d < 0.0 ? -lo : lo;
}

// ---- files ----

void put16(std::vector<unsigned char>& b, unsigned v) {
    b.push_back(v & 255);
    b.push_back((v >> 8) & 255);
}
void put32(std::vector<unsigned char>& b, unsigned v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

// 24-bit BMP with a 40-byte header; pixels given top row first, RGB.
bool write_bmp(const std::string& path, const unsigned char* rgb, int width, int height) {
    int row_bytes = (width * 3 + 3) & ~3;
    std::vector<unsigned char> b;
    b.push_back('B');
    b.push_back('M');
    put32(b, 54 + row_bytes * height);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, width);
    put32(b, height);
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, row_bytes * height);
    put32(b, 2835);
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = rgb + (size_t(y) * width + x) * 3;
            b.push_back(p[2]);
            b.push_back(p[1]);
            b.push_back(p[0]);
        }
        for (int k = width * 3; k < row_bytes; ++k) b.push_back(0);
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), file) == b.size();
    return std::fclose(file) == 0 && ok;
}

unsigned char to_byte(double v) { return (unsigned char)std::clamp(std::lround(v), 0L, 255L); }

// ---- deposition table ----

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// Energy deposition of a monoenergetic electron beam against altitude: a
// Chapman-like shape, steep below the peak and with a long tail above it.
// Peak near 154 km at 1 keV and near 107 km at 10 keV.
double deposition_profile(double h_km, double energy_kev) {
    double peak = 154.0 - 47.0 * std::log10(energy_kev);
    double below = 0.035 * (peak - 50.0) + 1.0;
    double above = 0.35 * (peak - 50.0) + 10.0;
    double x = (h_km - peak) / (h_km < peak ? below : above);
    return std::exp(1.0 - x - std::exp(-x));
}

// Emission of the three lines per unit deposited energy at an altitude.
void line_yields(double h, double& red, double& green, double& blue) {
    double oxygen = sigmoid((h - 97.0) / 2.0);  // atomic oxygen rises above ~95 km
    // O(1S) is quenched by collisions low down, and its source thins out high up.
    green = oxygen * std::exp(-std::max(h - 170.0, 0.0) / 80.0);
    // 630.0 nm lives ~110 s and is quenched by collisions below ~200 km.
    red = 2.5 * sigmoid((h - 200.0) / 18.0);
    // N2+ 427.8 nm follows ionisation; N2 thins out above ~200 km.
    blue = 0.22 * (1.0 - 0.6 * sigmoid((h - 200.0) / 40.0));
    // Below the oxygen layer, the N2 first-positive (red) and first-negative
    // (blue) bands of hard precipitation give the pink-magenta lower border.
    red += 0.9 * (1.0 - oxygen);
    blue += 0.35 * (1.0 - oxygen);
    // The emission thins out above 300 km and reaches zero at the shell top.
    double top = std::clamp((deposition_max_km - 4.0 - h) / 90.0, 0.0, 1.0);
    double taper = top * top * (3.0 - 2.0 * top);
    red *= taper;
    green *= taper;
    blue *= taper;
}

// Every beam carries a soft tail of secondary and low-energy electrons: this
// share of its energy is deposited as by a 0.8 keV beam, high up, which is
// what lights the red tops of rayed curtains.
const double soft_share = 0.1;
const double soft_kev = 0.8;

std::vector<unsigned char> make_deposition_table() {
    int w = deposition_width, h = deposition_height;
    std::vector<double> table(size_t(w) * h * 3);
    double peak = 0.0;
    for (int row = 0; row < h; ++row) {
        double code = double(row) / (h - 1);
        double energy = energy_min_kev * std::pow(energy_max_kev / energy_min_kev, code);
        // Per unit energy flux: the profile integrates to one over altitude.
        double total = 0.0;
        for (int x = 0; x < w; ++x) {
            double alt = deposition_min_km + (deposition_max_km - deposition_min_km) * x / (w - 1);
            total += deposition_profile(alt, energy) + soft_share * deposition_profile(alt, soft_kev);
        }
        double km_per_column = (deposition_max_km - deposition_min_km) / (w - 1);
        for (int x = 0; x < w; ++x) {
            double alt = deposition_min_km + (deposition_max_km - deposition_min_km) * x / (w - 1);
            double d = (deposition_profile(alt, energy) + soft_share * deposition_profile(alt, soft_kev)) /
                       (total * km_per_column);
            double r, g, b;
            line_yields(alt, r, g, b);
            double* t = &table[(size_t(row) * w + x) * 3];
            t[0] = d * r;
            t[1] = d * g;
            t[2] = d * b;
            peak = std::max(peak, std::max(t[0], std::max(t[1], t[2])));
        }
    }
    // Top row of the image is the highest energy code (rows are flipped on load).
    std::vector<unsigned char> image(size_t(w) * h * 3);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                image[(size_t(h - 1 - row) * w + x) * 3 + c] =
                    to_byte(255.0 * std::sqrt(table[(size_t(row) * w + x) * 3 + c] / peak));
    std::printf("kestrova_texgen: deposition table peak %.5f per km\n", peak);
    return image;
}

bool write_include(const std::string& path, const map_frame& f, double margin_km, int skip_levels) {
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out) return false;
    std::fprintf(out,
                 "// Written by kestrova_texgen with the aurora textures; do not edit.\n"
                 "// Sun, magnetic map frame and the encodings of tex/aurora*.jpg, tex/deposition.bmp.\n"
                 "const vec3 sun_direction = vec3(%.7f, %.7f, %.7f);\n"
                 "const vec3 mag_x = vec3(%.7f, %.7f, %.7f);\n"
                 "const vec3 mag_y = vec3(%.7f, %.7f, %.7f);\n"
                 "const vec3 mag_z = vec3(%.7f, %.7f, %.7f);\n"
                 "const float map_half_extent = %.7f;\n"
                 "const float map_km_per_texel = %.6f;\n"
                 "const float map_radius = %.9f;  // planet radii: where field lines meet the map\n"
                 "// Signed distance of the map's green level offset x: x * (a + b x^4) km.\n"
                 "const float aurora_code_linear = %.6f;\n"
                 "const float aurora_code_quintic = %.6e;\n"
                 "// Levels taken off a decoded |x| before a jump trusts it (decode error\n"
                 "// plus one), then this many km for the bilinear footprint.\n"
                 "const float aurora_skip_levels = %d.0;\n"
                 "const float aurora_skip_margin_km = %.3f;\n"
                 "const float aurora_emission_threshold = %.6f;\n"
                 "const float deposition_min_km = %.1f;\n"
                 "const float deposition_max_km = %.1f;\n"
                 "const vec2 deposition_texels = vec2(%d.0, %d.0);\n",
                 sun_direction[0], sun_direction[1], sun_direction[2], f.x.x, f.x.y, f.x.z, f.y.x, f.y.y, f.y.z,
                 f.z.x, f.z.y, f.z.z, map_half_extent, map_km_per_texel, 1.0 + map_altitude_km / earth_radius_km,
                 code_linear, code_quintic, skip_levels, margin_km, emission_threshold / 255.0, deposition_min_km,
                 deposition_max_km, deposition_width, deposition_height);
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::printf("usage: kestrova_texgen <tex folder> <generated include file>\n");
        return 2;
    }
    std::string dir = argv[1];
    map_frame frame = magnetic_frame();

    // aurora.jpg
    aurora_map m = make_aurora_map(frame);
    size_t n = size_t(map_size) * map_size;
    std::vector<unsigned char> rgb(n * 3), distance(n);
    std::vector<double> code(n);
    size_t sheet_texels = 0;
    for (size_t i = 0; i < n; ++i) {
        code[i] = code_of_distance(m.distance_km[i]);
        rgb[i * 3] = to_byte(255.0 * m.brightness[i]);
        rgb[i * 3 + 1] = to_byte(127.5 + code[i]);
        rgb[i * 3 + 2] = to_byte(255.0 * m.energy[i]);
        distance[i] = (unsigned char)std::min(255.0, std::floor(std::fabs(m.distance_km[i]) / km_per_level));
        sheet_texels += std::fabs(m.distance_km[i]) < map_km_per_texel;
    }
    std::string aurora_path = dir + "/aurora.jpg";
    if (!write_jpeg(aurora_path, rgb.data(), map_size, map_size, 3, 100)) {
        std::printf("kestrova_texgen: cannot write '%s'\n", aurora_path.c_str());
        return 1;
    }
    // The shader trusts a decoded distance only after taking off the worst
    // decode error toward larger distances, measured on the file just written.
    std::vector<unsigned char> decoded;
    int w = 0, h = 0, c = 0;
    if (!read_jpeg(aurora_path, decoded, w, h, c) || w != map_size || h != map_size || c != 3) {
        std::printf("kestrova_texgen: cannot read back '%s'\n", aurora_path.c_str());
        return 1;
    }
    int worst_map = 0;
    size_t flipped = 0;
    for (size_t i = 0; i < n; ++i) {
        double encoded = rgb[i * 3 + 1] - 127.5, got = decoded[i * 3 + 1] - 127.5;
        if (encoded * got < 0.0 && std::fabs(encoded) > 4.0) ++flipped;
        worst_map = std::max(worst_map, int(std::lround(std::fabs(got) - std::fabs(encoded))));
    }
    if (flipped) {
        std::printf("kestrova_texgen: %zu texels decode on the wrong side of a sheet\n", flipped);
        return 1;
    }

    // The separate distance file holds the unsigned field, 2 km a level.
    std::string distance_path = dir + "/aurora_distance.jpg";
    if (!write_jpeg(distance_path, distance.data(), map_size, map_size, 1, 98)) {
        std::printf("kestrova_texgen: cannot write '%s'\n", distance_path.c_str());
        return 1;
    }
    std::vector<unsigned char> decoded_distance;
    if (!read_jpeg(distance_path, decoded_distance, w, h, c) || w != map_size || h != map_size || c != 1) {
        std::printf("kestrova_texgen: cannot read back '%s'\n", distance_path.c_str());
        return 1;
    }
    int worst = 0;
    for (size_t i = 0; i < n; ++i) worst = std::max(worst, int(decoded_distance[i]) - int(distance[i]));
    // Levels taken off a decoded code before it is trusted: the decode error
    // plus one for a decoder that rounds differently. Then the bilinear
    // footprint: a filtered code reads at most what the farthest of its four
    // texels holds, which lies one texel diagonal from the point.
    int skip_levels = worst_map + 1;
    // A km more where a lit end meets the seam of its dark part: the sign
    // flips there within a texel of the sheet's end, and a faint tapered end
    // lies farther from the seam's flip than a bright cut one did.
    double margin_km = std::sqrt(2.0) * map_km_per_texel + 1.0;

    std::vector<unsigned char> table = make_deposition_table();
    std::string table_path = dir + "/deposition.bmp";
    if (!write_bmp(table_path, table.data(), deposition_width, deposition_height)) {
        std::printf("kestrova_texgen: cannot write '%s'\n", table_path.c_str());
        return 1;
    }
    if (!write_include(argv[2], frame, margin_km, skip_levels)) {
        std::printf("kestrova_texgen: cannot write '%s'\n", argv[2]);
        return 1;
    }
    std::printf("kestrova_texgen: %zu sheet texels of %zu, decode error %d levels (map green), %d (distance file)\n",
                sheet_texels, n, worst_map, worst);
    return 0;
}

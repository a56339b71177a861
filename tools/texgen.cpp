// Generates the three aurora textures and the shader constants that go with
// them, deterministically from a fixed seed. Usage:
//   kestrova_texgen <tex folder> <generated include file>
// The layout of every channel is in aurora_layout.h and TEXTURES.md.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "aurora_layout.h"
#include "distance_field.h"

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

// A sum of a few sines: smooth, band-limited noise along an arc.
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
        w.frequency[i] = frequency * octave * rng.range(0.8, 1.25);
        w.phase[i] = rng.range(0.0, 2.0 * pi);
    }
    return w;
}

// One auroral arc: a folded curve around the oval, a thin sheet across it.
struct arc {
    double u0, u1;         // magnetic local-time angle range (radians from midnight)
    double offset_deg;     // equatorward shift from the oval's centre line
    double brightness;     // 0..1
    double energy_code;    // 0..1 (log-spaced energy)
    double sigma_km;       // half thickness of the sheet
    wave fold, drift, envelope, energy, phase;
};

// Magnetic colatitude of the oval's centre line, expanded for a storm.
double oval_colatitude_deg(double mlt_angle) { return 21.0 + 6.0 * std::cos(mlt_angle); }

struct aurora_map {
    std::vector<float> brightness, energy, phase;
};

void stamp(aurora_map& m, double qx, double qy, double value_scale, double sigma_km, double energy,
           double phase) {
    double fx = (qx / map_half_extent + 1.0) * 0.5 * map_size - 0.5;
    double fy = (1.0 - qy / map_half_extent) * 0.5 * map_size - 0.5;
    double sigma = sigma_km / map_km_per_texel;
    int radius = int(std::ceil(3.6 * sigma));
    int cx = int(std::lround(fx)), cy = int(std::lround(fy));
    for (int y = cy - radius; y <= cy + radius; ++y) {
        if (y < 1 || y >= map_size - 1) continue;
        for (int x = cx - radius; x <= cx + radius; ++x) {
            if (x < 1 || x >= map_size - 1) continue;
            double d2 = (x - fx) * (x - fx) + (y - fy) * (y - fy);
            double v = value_scale * std::exp(-d2 / (2.0 * sigma * sigma));
            if (v < 0.6 / 255.0) continue;
            size_t i = size_t(y) * map_size + x;
            if (v > m.brightness[i]) {
                m.brightness[i] = float(v);
                m.energy[i] = float(energy);
                m.phase[i] = float(phase);
            }
        }
    }
}

void draw_arc(aurora_map& m, const arc& a) {
    double du = 0.25 * map_km_per_texel / (earth_radius_km * 0.3 * 4.0);
    for (double u = a.u0; u <= a.u1; u += du) {
        // Fade in and out at the ends, and let the envelope cut gaps.
        double ends = std::min(1.0, std::min(u - a.u0, a.u1 - u) / 0.08);
        double level = a.brightness * ends * std::clamp(0.55 + a.envelope(u), 0.0, 1.0);
        if (level <= 0.0) continue;
        double mlt = u + a.fold(u);
        double colat = (oval_colatitude_deg(mlt) + a.offset_deg + a.drift(u)) * deg;
        double qx = std::sin(colat) * std::cos(mlt), qy = std::sin(colat) * std::sin(mlt);
        double e = std::clamp(a.energy_code + a.energy(u), 0.02, 1.0);
        double p = std::clamp(0.5 + a.phase(u), 0.02, 1.0);
        stamp(m, qx, qy, level, a.sigma_km, e, p);
    }
}

aurora_map make_aurora_map(const map_frame& frame) {
    aurora_map m;
    size_t n = size_t(map_size) * map_size;
    m.brightness.assign(n, 0.0f);
    m.energy.assign(n, 0.0f);
    m.phase.assign(n, 0.0f);

    // Where the start pose sits on the map, so the storm arcs pass over it.
    dvec3 start = normalize({-0.467287, -0.223999, 0.868115});
    double start_mlt = std::atan2(dot(start, frame.y), dot(start, frame.x));
    double start_colat = std::acos(dot(start, frame.z)) / deg;

    random_source rng{20261222};
    std::vector<arc> arcs;
    // Quiet-time oval all around, poleward of the storm arcs.
    for (int i = 0; i < 4; ++i) {
        arc a;
        a.u0 = rng.range(-pi, -0.5);
        a.u1 = a.u0 + rng.range(2.5, 5.0);
        a.offset_deg = -3.5 + 1.6 * i + rng.range(-0.4, 0.4);
        a.brightness = rng.range(0.35, 0.7);
        a.energy_code = rng.range(0.3, 0.6);
        a.sigma_km = rng.range(2.0, 3.5);
        arcs.push_back(a);
    }
    // Storm-time arcs spread equatorward through the evening sector, over the start pose.
    double start_offset = start_colat - oval_colatitude_deg(start_mlt);
    for (int i = 0; i < 5; ++i) {
        arc a;
        a.u0 = start_mlt - rng.range(0.6, 1.1);
        a.u1 = start_mlt + rng.range(0.5, 1.2);
        a.offset_deg = start_offset - 6.0 + 1.5 * i + rng.range(-0.3, 0.3);
        a.brightness = rng.range(0.55, 1.0);
        a.energy_code = rng.range(0.45, 0.85);
        a.sigma_km = rng.range(1.8, 3.2);
        arcs.push_back(a);
    }
    for (arc& a : arcs) {
        // Folds: the local-time coordinate runs back on itself where the slope exceeds 1.
        a.fold = make_wave(rng, 0.012, 55.0);
        a.drift = make_wave(rng, 0.35, 9.0);
        a.envelope = make_wave(rng, 0.45, 14.0);
        a.energy = make_wave(rng, 0.12, 20.0);
        a.phase = make_wave(rng, 0.3, 6.0);
        draw_arc(m, a);
    }
    std::printf("kestrova_texgen: start pose at magnetic colatitude %.1f, local-time angle %.1f degrees\n",
                start_colat, start_mlt / deg);
    return m;
}

// ---- files ----

bool write_jpeg(const std::string& path, const unsigned char* pixels, int width, int height, int channels,
                int quality) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = channels;
    info.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // No chroma subsampling: G and B must not smear into R across texels.
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    info.optimize_coding = TRUE;  // still baseline: sequential Huffman, one scan
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(pixels) + size_t(info.next_scanline) * width * channels;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

// Decodes a JPEG back into interleaved bytes, top row first.
bool read_jpeg(const std::string& path, std::vector<unsigned char>& pixels, int& width, int& height,
               int& channels) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    width = info.output_width;
    height = info.output_height;
    channels = info.output_components;
    pixels.resize(size_t(width) * height * channels);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + size_t(info.output_scanline) * width * channels;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return true;
}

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
    double below = 0.06 * (peak - 50.0) + 1.5;
    double above = 0.35 * (peak - 50.0) + 10.0;
    double x = (h_km - peak) / (h_km < peak ? below : above);
    return std::exp(1.0 - x - std::exp(-x));
}

// Emission of the three lines per unit deposited energy at an altitude.
void line_yields(double h, double& red, double& green, double& blue) {
    double oxygen = sigmoid((h - 96.0) / 2.5);  // atomic oxygen rises above ~95 km
    green = oxygen * std::exp(-std::max(h - 180.0, 0.0) / 90.0);
    // 630.0 nm lives ~110 s and is quenched by collisions below ~200 km.
    red = 2.5 * sigmoid((h - 200.0) / 18.0);
    // N2+ 427.8 nm follows ionisation; N2 thins out above ~200 km.
    blue = 0.22 * (1.0 - 0.6 * sigmoid((h - 200.0) / 40.0));
    // Below the oxygen layer, N2 first-positive bands give the pink border.
    red += 0.45 * (1.0 - oxygen);
    blue += 0.12 * (1.0 - oxygen);
}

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
            total += deposition_profile(alt, energy);
        }
        double km_per_column = (deposition_max_km - deposition_min_km) / (w - 1);
        for (int x = 0; x < w; ++x) {
            double alt = deposition_min_km + (deposition_max_km - deposition_min_km) * x / (w - 1);
            double d = deposition_profile(alt, energy) / (total * km_per_column);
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

bool write_include(const std::string& path, const map_frame& f, double margin_km, int worst_error) {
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
                 "const float aurora_km_per_level = %.3f;\n"
                 "// Worst decode error of the distance map was %d levels; with the\n"
                 "// bilinear footprints of both maps this much is taken off every jump.\n"
                 "const float aurora_skip_margin_km = %.3f;\n"
                 "const float aurora_emission_threshold = %.6f;\n"
                 "const float deposition_min_km = %.1f;\n"
                 "const float deposition_max_km = %.1f;\n"
                 "const vec2 deposition_texels = vec2(%d.0, %d.0);\n",
                 sun_direction[0], sun_direction[1], sun_direction[2], f.x.x, f.x.y, f.x.z, f.y.x, f.y.y, f.y.z,
                 f.z.x, f.z.y, f.z.z, map_half_extent, map_km_per_texel, km_per_level, worst_error, margin_km,
                 emission_threshold / 255.0, deposition_min_km, deposition_max_km, deposition_width,
                 deposition_height);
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
    std::vector<unsigned char> rgb(n * 3);
    for (size_t i = 0; i < n; ++i) {
        unsigned char r = to_byte(255.0 * m.brightness[i]);
        rgb[i * 3] = r;
        rgb[i * 3 + 2] = to_byte(r * double(m.energy[i]));
        rgb[i * 3 + 1] = 0;  // the distance, once it is known (green: the most precise channel)
    }
    std::string aurora_path = dir + "/aurora.jpg";
    const int aurora_quality = 100;  // green holds the distance (below): keep its decode error small
    if (!write_jpeg(aurora_path, rgb.data(), map_size, map_size, 3, aurora_quality)) {
        std::printf("kestrova_texgen: cannot write '%s'\n", aurora_path.c_str());
        return 1;
    }

    // The distance field is built from what the file decodes to, not from the
    // exact map, so ringing that survives the threshold still counts as curtain.
    std::vector<unsigned char> decoded;
    int w = 0, h = 0, c = 0;
    if (!read_jpeg(aurora_path, decoded, w, h, c) || w != map_size || h != map_size || c != 3) {
        std::printf("kestrova_texgen: cannot read back '%s'\n", aurora_path.c_str());
        return 1;
    }
    std::vector<unsigned char> mask(n);
    for (size_t i = 0; i < n; ++i)
        mask[i] = decoded[i * 3] >= curtain_mask_threshold || rgb[i * 3] >= curtain_mask_threshold;

    // The same distance goes into the map's green channel, so that one lookup
    // per march step gives both the curtain and the room to jump. Writing it
    // changes how R decodes a little near curtain edges, so the mask takes in
    // what the new file decodes as emitting and the field is built again,
    // until the file agrees with the field it holds.
    std::vector<unsigned char> distance(n);
    for (int round = 0;; ++round) {
        std::vector<float> texels = distance_field::transform(mask, map_size, map_size);
        for (size_t i = 0; i < n; ++i) {
            distance[i] = (unsigned char)std::min(255.0, std::floor(texels[i] * map_km_per_texel / km_per_level));
            rgb[i * 3 + 1] = distance[i];
        }
        if (!write_jpeg(aurora_path, rgb.data(), map_size, map_size, 3, aurora_quality) ||
            !read_jpeg(aurora_path, decoded, w, h, c) || w != map_size || h != map_size || c != 3) {
            std::printf("kestrova_texgen: cannot rewrite '%s'\n", aurora_path.c_str());
            return 1;
        }
        // Settled when nothing outside the mask decodes bright enough to emit.
        size_t stray = 0;
        for (size_t i = 0; i < n; ++i) stray += !mask[i] && decoded[i * 3] >= emission_threshold;
        if (stray == 0) break;
        if (round == 12) {
            std::printf("kestrova_texgen: %zu texels outside the curtains decode as emitting\n", stray);
            return 1;
        }
        // Only texels that emit join: the faint decode noise that the field adds
        // far from any curtain stays below the threshold and must not count.
        for (size_t i = 0; i < n; ++i)
            if (decoded[i * 3] >= emission_threshold) mask[i] = 1;
    }
    int worst_map = 0;
    for (size_t i = 0; i < n; ++i) worst_map = std::max(worst_map, int(decoded[i * 3 + 1]) - int(distance[i]));
    size_t curtain_texels = 0;
    for (size_t i = 0; i < n; ++i) curtain_texels += mask[i];

    // The separate distance file holds the same field.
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
    int worst_both = std::max(worst, worst_map);
    // Bilinear emission reaches one texel diagonal past a curtain texel; a
    // bilinear distance may read up to half a diagonal more than at the point
    // (the distance is 1-Lipschitz); one more level covers a decoder that
    // rounds differently.
    double margin_km = (worst_both + 1) * km_per_level + 1.5 * std::sqrt(2.0) * map_km_per_texel;

    // No texel away from a curtain may decode bright enough to emit.
    size_t stray = 0;
    for (size_t i = 0; i < n; ++i)
        if (!mask[i] && decoded[i * 3] >= emission_threshold) ++stray;
    if (stray) {
        std::printf("kestrova_texgen: %zu texels outside the curtains decode as emitting\n", stray);
        return 1;
    }

    std::vector<unsigned char> table = make_deposition_table();
    std::string table_path = dir + "/deposition.bmp";
    if (!write_bmp(table_path, table.data(), deposition_width, deposition_height)) {
        std::printf("kestrova_texgen: cannot write '%s'\n", table_path.c_str());
        return 1;
    }
    if (!write_include(argv[2], frame, margin_km, worst_both)) {
        std::printf("kestrova_texgen: cannot write '%s'\n", argv[2]);
        return 1;
    }
    std::printf("kestrova_texgen: %zu curtain texels of %zu, distance decode error %d levels (map green %d), "
                "margin %.1f km\n", curtain_texels, n, worst, worst_map, margin_km);
    return 0;
}

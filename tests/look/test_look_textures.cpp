// The generated textures read back through SOIL, as the viewer reads them:
// documented sizes, a signed sheet field whose jumps never promise more empty
// space than the decoded sheets leave, a deposition table with the altitude
// physics it claims, and byte-identical output from a second run of the
// generator.
#include <SOIL/SOIL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "aurora_layout.h"
#include "distance_field.h"
#include "surface_layout.h"

namespace {

using namespace aurora_layout;

std::string run_dir;
std::string texgen;

struct image {
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> pixels;  // top row first, as decoded
    unsigned char at(int x, int y, int c) const { return pixels[(size_t(y) * width + x) * channels + c]; }
};

image load(const std::string& name) {
    image im;
    std::string path = run_dir + "/tex/" + name;
    unsigned char* data = SOIL_load_image(path.c_str(), &im.width, &im.height, &im.channels, SOIL_LOAD_AUTO);
    if (data) {
        im.pixels.assign(data, data + size_t(im.width) * im.height * im.channels);
        SOIL_free_image_data(data);
    }
    return im;
}

std::string file_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A constant of the include the generator wrote, or -1.
double generated_constant(const std::string& name) {
    std::string text = file_bytes(run_dir + "/aurora_generated.txt");
    std::string key = name + " = ";
    size_t at = text.find(key);
    if (at == std::string::npos) return -1.0;
    return std::atof(text.c_str() + at + key.size());
}

TEST(look_textures, decode_with_soil_at_the_documented_sizes) {
    struct expected {
        const char* file;
        int width, height, channels;
    } table[] = {
        {"aurora.jpg", map_size, map_size, 3},
        {"aurora_distance.jpg", map_size, map_size, 1},
        {"deposition.bmp", deposition_width, deposition_height, 3},
        {"nightearth.jpg", surface_layout::width, surface_layout::height, 1},
    };
    for (const expected& e : table) {
        image im = load(e.file);
        EXPECT_EQ(im.width, e.width) << e.file;
        EXPECT_EQ(im.height, e.height) << e.file;
        if (e.channels > 0) {
            EXPECT_EQ(im.channels, e.channels) << e.file;
        }
        EXPECT_FALSE(im.pixels.empty()) << e.file << ": " << SOIL_last_result();
    }
}

double decoded_km(unsigned char level) { return distance_of_code(level - 127.5); }

// Texels next to a sheet as the shader sees it: a sign change of the decoded
// field to a 4-neighbour that is no faster than a sheet's (a seam across a dark
// part of a loop changes sign with a large distance on both sides), where the
// map is bright enough to emit.
std::vector<unsigned char> sheet_texels(const image& map) {
    size_t n = size_t(map_size) * map_size;
    std::vector<unsigned char> near(n, 0);
    for (int y = 0; y < map_size; ++y) {
        for (int x = 0; x < map_size; ++x) {
            double s = decoded_km(map.at(x, y, 1));
            const int dx[2] = {1, 0}, dy[2] = {0, 1};
            for (int k = 0; k < 2; ++k) {
                int x2 = x + dx[k], y2 = y + dy[k];
                if (x2 >= map_size || y2 >= map_size) continue;
                double s2 = decoded_km(map.at(x2, y2, 1));
                bool emits = map.at(x, y, 0) >= emission_threshold || map.at(x2, y2, 0) >= emission_threshold;
                if (s * s2 <= 0.0 && std::fabs(s - s2) <= 3.0 * map_km_per_texel && emits) {
                    near[size_t(y) * map_size + x] = 1;
                    near[size_t(y2) * map_size + x2] = 1;
                }
            }
        }
    }
    return near;
}

// Texels whose promised jump reaches past the nearest decoded sheet. The
// shader jumps decode(|x| - skip levels) - margin from a texel; the filtered
// field's zero runs through the texel squares of the marked texels, within
// half a diagonal of their centres.
size_t overstated_jumps(const image& map, const std::vector<float>& sheet_distance, double skip_levels,
                        double margin_km, double& worst) {
    size_t violations = 0;
    worst = -1e9;
    for (size_t i = 0; i < sheet_distance.size(); ++i) {
        double x = std::fabs(map.pixels[i * 3 + 1] - 127.5);
        double jump = distance_of_code(std::max(x - skip_levels, 0.0)) - margin_km;
        double room = (sheet_distance[i] - 0.5 * std::sqrt(2.0)) * map_km_per_texel;
        if (jump > 0.0 && jump > room) ++violations;
        worst = std::max(worst, jump - room);
    }
    return violations;
}

TEST(look_textures, sheet_field_never_overstates_the_empty_space) {
    image map = load("aurora.jpg");
    ASSERT_EQ(map.width, map_size);
    ASSERT_EQ(map.channels, 3);
    double levels = generated_constant("aurora_skip_levels");
    double margin = generated_constant("aurora_skip_margin_km");
    ASSERT_GE(levels, 1.0);
    ASSERT_GT(margin, 0.0);

    std::vector<unsigned char> sheets = sheet_texels(map);
    size_t count = 0;
    for (unsigned char v : sheets) count += v;
    ASSERT_GT(count, 20000u) << "the map holds almost no sheets";
    std::vector<float> truth = distance_field::transform(sheets, map_size, map_size);
    double worst = 0.0;
    EXPECT_EQ(overstated_jumps(map, truth, levels, margin, worst), 0u) << "worst overstatement " << worst << " km";

    // And it is useful: most of the map lets the march jump 100 km or more.
    size_t far = 0;
    for (size_t i = 0; i < truth.size(); ++i)
        far += distance_of_code(std::max(std::fabs(map.pixels[i * 3 + 1] - 127.5) - levels, 0.0)) - margin > 100.0;
    EXPECT_GT(far, truth.size() / 2);

    // A decode one level more optimistic than the generator measured, planted
    // next to a sheet, must be caught.
    image planted = map;
    size_t victim = 0;
    for (size_t i = 0; i < truth.size() && !victim; ++i)
        if (truth[i] >= 2.0 && truth[i] < 2.5 && std::fabs(planted.pixels[i * 3 + 1] - 127.5) > 20.0) victim = i;
    ASSERT_NE(victim, 0u);
    unsigned char& g = planted.pixels[victim * 3 + 1];
    g = g > 128 ? 255 : 0;
    EXPECT_GT(overstated_jumps(planted, truth, levels, margin, worst), 0u);
}

TEST(look_textures, distance_file_never_overstates_the_sheet_field) {
    image map = load("aurora.jpg");
    image distance = load("aurora_distance.jpg");
    ASSERT_EQ(distance.width, map_size);
    ASSERT_EQ(distance.channels, 1);
    std::vector<float> truth = distance_field::transform(sheet_texels(map), map_size, map_size);
    size_t violations = 0;
    for (size_t i = 0; i < truth.size(); ++i) {
        // Its own decode error (a few levels of 2 km) is left to its reader.
        double claimed = (distance.pixels[i] - 3) * km_per_level;
        violations += claimed > (truth[i] + 1.5) * map_km_per_texel + 3.0 * km_per_level;
    }
    EXPECT_LT(violations, truth.size() / 1000);
}

TEST(look_textures, map_edge_is_far_from_any_sheet) {
    image map = load("aurora.jpg");
    ASSERT_EQ(map.channels, 3);
    // Clamping repeats the edge texels outward: no sheet may lie there.
    for (int k = 0; k < map_size; k += 7) {
        EXPECT_LT(decoded_km(map.at(k, 0, 1)), -100.0);
        EXPECT_LT(decoded_km(map.at(0, k, 1)), -100.0);
        EXPECT_LT(decoded_km(map.at(k, map_size - 1, 1)), -100.0);
        EXPECT_LT(decoded_km(map.at(map_size - 1, k, 1)), -100.0);
    }
}

// Linear emission of a table cell: rows are stored top row = highest energy.
double cell(const image& t, double altitude_km, double energy_kev, int channel) {
    double code = std::log(energy_kev / energy_min_kev) / std::log(energy_max_kev / energy_min_kev);
    int row = int(std::lround(code * (t.height - 1)));
    int x = int(std::lround((altitude_km - deposition_min_km) / (deposition_max_km - deposition_min_km) * (t.width - 1)));
    double v = t.at(x, t.height - 1 - row, channel) / 255.0;
    return v * v;
}

// Where a channel peaks in altitude for a beam.
double peak_altitude(const image& t, double energy_kev, int channel) {
    double best = -1.0, at = 0.0;
    for (double h = deposition_min_km; h <= deposition_max_km; h += 1.0) {
        double v = cell(t, h, energy_kev, channel);
        if (v > best) {
            best = v;
            at = h;
        }
    }
    return at;
}

TEST(look_textures, deposition_table_puts_green_low_red_high_and_harder_electrons_deeper) {
    image t = load("deposition.bmp");
    ASSERT_EQ(t.width, deposition_width);
    // Harder electrons reach deeper: the ionisation (427.8 nm) of 10 keV peaks
    // near 105-115 km, of 1 keV near 150.
    double p10 = peak_altitude(t, 10.0, 2), p1 = peak_altitude(t, 1.0, 2);
    EXPECT_GT(p10, 98.0);
    EXPECT_LT(p10, 118.0);
    EXPECT_GT(p1, 135.0);
    EXPECT_LT(p1, 175.0);
    // The quiet arcs' few keV put the green peak at 110-125 km.
    for (double kev : {5.0, 7.0}) {
        double g = peak_altitude(t, kev, 1);
        EXPECT_GT(g, 108.0) << kev << " keV";
        EXPECT_LT(g, 125.0) << kev << " keV";
    }
    // Green dominates near the peak, red far above it (the red tops).
    EXPECT_GT(cell(t, 125.0, 5.0, 1), 3.0 * cell(t, 125.0, 5.0, 0));
    EXPECT_GT(cell(t, 260.0, 5.0, 0), 2.0 * cell(t, 260.0, 5.0, 1));
    EXPECT_GT(cell(t, 260.0, 5.0, 0), 0.0);
    // Sharp lower border: at 10 keV, 15 km under the peak is a small fraction of it.
    EXPECT_LT(cell(t, p10 - 15.0, 10.0, 1), 0.1 * cell(t, p10, 10.0, 1));
    // Hard (15 keV and more) precipitation reaches under the oxygen layer,
    // where the N2 bands (red and blue) outshine the green: the lowest
    // visible emission is a pink border. Softer arcs start green.
    struct border {
        double kev;
        bool pink;
    } borders[] = {{5.0, false}, {15.0, true}, {30.0, true}};
    for (const border& b : borders) {
        double peak = cell(t, peak_altitude(t, b.kev, 1), b.kev, 1);
        double h = deposition_min_km;
        while (h < 200.0 && cell(t, h, b.kev, 0) + cell(t, h, b.kev, 1) + cell(t, h, b.kev, 2) < 0.1 * peak) h += 0.5;
        double red = cell(t, h, b.kev, 0), green = cell(t, h, b.kev, 1), blue = cell(t, h, b.kev, 2);
        EXPECT_EQ(red > green && blue > 0.5 * green, b.pink) << b.kev << " keV at " << h << " km";
        EXPECT_LT(h, b.pink ? 98.0 : 125.0) << b.kev << " keV";
    }
}

TEST(look_textures, deposition_table_fades_to_nothing_at_the_shell_top) {
    image t = load("deposition.bmp");
    ASSERT_EQ(t.width, deposition_width);
    // The top column emits nothing at any energy, and the fade is smooth: no
    // column near the top jumps by more than a small step from its neighbour.
    for (int row = 0; row < t.height; ++row) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(t.at(t.width - 1, row, c), 0) << "row " << row;
            for (int x = t.width * 3 / 4; x + 1 < t.width; ++x)
                EXPECT_LE(std::abs(int(t.at(x, row, c)) - int(t.at(x + 1, row, c))), 6) << "row " << row << " x " << x;
        }
    }
}

TEST(look_textures, generator_is_deterministic) {
    char folder[] = "/tmp/kestrova-texgen-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string dir = folder;
    std::string command = "'" + texgen + "' '" + dir + "' '" + dir + "/aurora_generated.txt' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : {"aurora.jpg", "aurora_distance.jpg", "deposition.bmp"}) {
        EXPECT_EQ(file_bytes(dir + "/" + name), file_bytes(run_dir + "/tex/" + name)) << name;
        std::remove((dir + "/" + name).c_str());
    }
    EXPECT_EQ(file_bytes(dir + "/aurora_generated.txt"), file_bytes(run_dir + "/aurora_generated.txt"));
    std::remove((dir + "/aurora_generated.txt").c_str());
    std::remove(folder);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::printf("usage: test_look_textures <run folder> <kestrova_texgen>\n");
        return 2;
    }
    run_dir = argv[1];
    texgen = argv[2];
    return RUN_ALL_TESTS();
}

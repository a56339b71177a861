// The generated textures read back through SOIL, as the viewer reads them:
// documented sizes, a distance field that never promises more empty space
// than there is, a deposition table with the altitude physics it claims, and
// byte-identical output from a second run of the generator.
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

// The margin the shader subtracts, read from the include the generator wrote.
double skip_margin_km() {
    std::string text = file_bytes(run_dir + "/aurora_generated.txt");
    size_t at = text.find("aurora_skip_margin_km = ");
    if (at == std::string::npos) return -1.0;
    return std::atof(text.c_str() + at + std::string("aurora_skip_margin_km = ").size());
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

TEST(look_textures, distance_field_never_overstates_the_empty_space) {
    image aurora = load("aurora.jpg");
    image distance = load("aurora_distance.jpg");
    ASSERT_EQ(aurora.width, map_size);
    ASSERT_EQ(distance.width, map_size);
    double margin = skip_margin_km();
    ASSERT_GT(margin, 0.0);

    // True distance, in the map plane, to the texels that SOIL's decode makes emit.
    size_t n = size_t(map_size) * map_size;
    std::vector<unsigned char> emitting(n);
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) count += emitting[i] = aurora.pixels[i * 3] >= emission_threshold;
    ASSERT_GT(count, 10000u) << "the map holds almost no curtains";
    std::vector<float> truth = distance_field::transform(emitting, map_size, map_size);

    // The shader jumps (decoded level * km per level - margin); emission reaches
    // one texel diagonal past an emitting texel centre. The field lives in the
    // distance file and again in the map's green channel, which the march reads.
    double footprint = std::sqrt(2.0) * map_km_per_texel;
    struct source {
        const char* name;
        const image* im;
        int channel;
    } sources[] = {{"aurora_distance.jpg", &distance, 0}, {"aurora.jpg green", &aurora, 1}};
    for (const source& s : sources) {
        size_t violations = 0, empty_far = 0;
        double worst = -1e9;
        for (size_t i = 0; i < n; ++i) {
            int level = s.im->pixels[i * s.im->channels + s.channel];
            double jump = level * km_per_level - margin;
            double room = truth[i] * map_km_per_texel - footprint;
            if (jump > room) ++violations;
            worst = std::max(worst, jump - room);
            empty_far += level >= 100;
        }
        EXPECT_EQ(violations, 0u) << s.name << ": worst overstatement " << worst << " km";
        // And it is useful: most of the map lets the march jump 200 km or more.
        EXPECT_GT(empty_far, n / 2) << s.name;
    }
}

TEST(look_textures, map_edge_is_empty) {
    image aurora = load("aurora.jpg");
    ASSERT_EQ(aurora.channels, 3);
    // Clamping repeats the edge texels outward: they must not emit.
    for (int k = 0; k < map_size; k += 7) {
        EXPECT_LT(aurora.at(k, 0, 0), emission_threshold);
        EXPECT_LT(aurora.at(0, k, 0), emission_threshold);
        EXPECT_LT(aurora.at(k, map_size - 1, 0), emission_threshold);
        EXPECT_LT(aurora.at(map_size - 1, k, 0), emission_threshold);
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

// Where the 427.8 nm band (which follows the ionisation) peaks.
double peak_altitude(const image& t, double energy_kev) {
    double best = -1.0, at = 0.0;
    for (double h = deposition_min_km; h <= deposition_max_km; h += 1.0) {
        double v = cell(t, h, energy_kev, 2);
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
    // Harder electrons reach deeper: 10 keV peaks near 105-115 km, 1 keV near 150.
    double p10 = peak_altitude(t, 10.0), p1 = peak_altitude(t, 1.0);
    EXPECT_GT(p10, 98.0);
    EXPECT_LT(p10, 118.0);
    EXPECT_GT(p1, 135.0);
    EXPECT_LT(p1, 175.0);
    // Green dominates near the peak, red far above it.
    EXPECT_GT(cell(t, 125.0, 5.0, 1), 3.0 * cell(t, 125.0, 5.0, 0));
    EXPECT_GT(cell(t, 300.0, 1.0, 0), 2.0 * cell(t, 300.0, 1.0, 1));
    EXPECT_GT(cell(t, 300.0, 1.0, 0), 0.0);
    // Sharp lower border: at 10 keV, 15 km under the peak is a small fraction of it.
    EXPECT_LT(cell(t, p10 - 15.0, 10.0, 1), 0.1 * cell(t, p10, 10.0, 1));
    // Below the oxygen layer only the pink N2 bands remain: red and blue, little green.
    EXPECT_GT(cell(t, 88.0, 30.0, 0) + cell(t, 88.0, 30.0, 2), 2.0 * cell(t, 88.0, 30.0, 1));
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

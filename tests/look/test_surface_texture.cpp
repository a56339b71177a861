// The generated surface texture read back through SOIL, as the viewer reads
// it: its documented size, each plane where the layout puts it (lights,
// day colour, stars), the stars at their catalogue places in the planet's
// frame, open ocean of one colour, the colours drawn for the palette's knots, and byte-identical
// output from a second run of the generator.
#include <SOIL/SOIL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "surface_layout.h"

namespace {

using namespace surface_layout;

std::string run_dir;
std::string generator_command;  // the generator and its three inputs

struct image {
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> pixels;
};

const image& texture() {
    static image im;
    if (im.pixels.empty()) {
        std::string path = run_dir + "/tex/nightearth.jpg";
        unsigned char* data = SOIL_load_image(path.c_str(), &im.width, &im.height, &im.channels, SOIL_LOAD_AUTO);
        if (data) {
            im.pixels.assign(data, data + size_t(im.width) * im.height * im.channels);
            SOIL_free_image_data(data);
        }
    }
    return im;
}

// Mean over 3 x 3 texels of a plane around a place (latitude, longitude in degrees).
double at(const plane& p, double lat, double lon) {
    const image& im = texture();
    int x = int((lon + 180.0) / 360.0 * plane_width);
    int y = int((90.0 - lat) / 180.0 * plane_height);
    double sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            sum += im.pixels[size_t(p.y + y + dy) * im.width + p.x + x + dx];
    return sum / 9.0;
}

TEST(surface_texture, decodes_at_its_documented_size_as_one_channel) {
    const image& im = texture();
    ASSERT_FALSE(im.pixels.empty()) << SOIL_last_result();
    EXPECT_EQ(im.width, width);
    EXPECT_EQ(im.height, height);
    EXPECT_EQ(im.channels, 1);
}

// Places whose lights and ground are known: a plane in the wrong quarter,
// flipped or shifted, reads the wrong kind of place.
TEST(surface_texture, planes_hold_lights_and_day_colour_where_the_layout_says) {
    ASSERT_EQ(texture().width, width);
    struct place_check {
        const char* name;
        double lat, lon;
        double lights_min, lights_max;  // night plane, 0..255
        double day_min, day_max;        // palette position, 0..1
    } table[] = {
        {"Tokyo", 35.7, 139.7, 120, 255, 0.3, 0.9},
        {"central Pacific", 0.0, -150.0, 0, 8, 0.0, 0.12},
        {"Sahara", 23.0, 12.0, 0, 12, 0.6, 0.9},
        {"Amazon", -4.0, -62.0, 0, 30, 0.3, 0.55},
        {"East Antarctica", -80.0, 60.0, 0, 8, 0.9, 1.0},
    };
    for (const place_check& c : table) {
        double lights = at(night_plane, c.lat, c.lon);
        double day = at(day_plane, c.lat, c.lon) / 255.0;
        EXPECT_GE(lights, c.lights_min) << c.name;
        EXPECT_LE(lights, c.lights_max) << c.name;
        EXPECT_GE(day, c.day_min) << c.name;
        EXPECT_LE(day, c.day_max) << c.name;
    }
    // The fourth quarter is black.
    const image& im = texture();
    int brightest = 0;
    for (int y = plane_height; y < height; ++y)
        for (int x = plane_width; x < width; ++x) brightest = std::max(brightest, int(im.pixels[size_t(y) * width + x]));
    EXPECT_LE(brightest, 2);
}

// The frame: the sun's declination (-18 degrees, early November) puts it at
// right ascension 15 h 14 min, over longitude 95.6 E; a star at right
// ascension RA then lies over longitude RA - 228.5 + 95.6 degrees.
TEST(surface_texture, brightest_stars_sit_at_their_catalogue_places) {
    const image& im = texture();
    ASSERT_EQ(im.width, width);
    struct star_cell {
        int code, x, y;
    };
    std::vector<star_cell> cells;
    for (int y = 0; y < plane_height; ++y)
        for (int x = 0; x < plane_width; ++x) {
            int v = im.pixels[size_t(star_plane.y + y) * width + star_plane.x + x];
            if (v >= star_threshold) cells.push_back({v, x, y});
        }
    // 9,110 catalogue stars to magnitude 6.5, a few sharing a cell.
    EXPECT_GT(cells.size(), 8000u);
    EXPECT_LT(cells.size(), 9200u);
    std::sort(cells.begin(), cells.end(), [](const star_cell& a, const star_cell& b) { return a.code > b.code; });
    ASSERT_GE(cells.size(), 2u);
    struct expected {
        const char* name;
        double dec_deg, ra_hours;
    } brightest[] = {{"Sirius", -16.716, 6.7525}, {"Canopus", -52.696, 6.3992}};
    const double cell_deg = 360.0 / plane_width;
    for (int i = 0; i < 2; ++i) {
        double lon = std::remainder(brightest[i].ra_hours * 15.0 - 228.5 + 95.6, 360.0);
        double x = (lon + 180.0) / cell_deg, y = (90.0 - brightest[i].dec_deg) / cell_deg;
        EXPECT_NEAR(cells[i].x + 0.5, x, 0.6 / cell_deg) << brightest[i].name;  // within 0.6 degrees
        EXPECT_NEAR(cells[i].y + 0.5, y, 1.0) << brightest[i].name;
    }
}

// A dry coast: the first land texels inland from the Indian Ocean along
// Western Australia (the image mixes sea and land there) read as the dry land
// behind them, not as the shallow sea or green between sea and land on the
// palette.
TEST(surface_texture, coastal_land_keeps_the_colour_of_the_land_inland) {
    const image& im = texture();
    ASSERT_EQ(im.width, width);
    int checked = 0;
    for (double lat = -30.0; lat <= -21.0; lat += 0.5) {
        int y = int((90.0 - lat) / 180.0 * plane_height);
        int x0 = int((105.0 + 180.0) / 360.0 * plane_width), x1 = int((125.0 + 180.0) / 360.0 * plane_width);
        for (int x = x0; x < x1; ++x) {
            int code = im.pixels[size_t(day_plane.y + y) * width + day_plane.x + x];
            if (code < water_code + 3) continue;  // water, or too close to the threshold to tell
            EXPECT_GE(code, 128) << "latitude " << lat << ", column " << x;
            ++checked;
            break;
        }
    }
    EXPECT_EQ(checked, 19);
}

// The knots' colours as the shader gets them: a sea darker than any land by
// far (a photograph shows it navy beside the land), ice white to bluish, and
// every albedo a reflectance.
// The open ocean is drawn far darker than the shallow sea, so the day
// image's own shading of the deep sea (and its JPEG blocks) must not reach
// the palette: across each of these stretches of open ocean, 2,000 to
// 4,000 km wide, the day codes stay within a few levels of one another.
TEST(surface_texture, open_ocean_is_one_colour) {
    ASSERT_EQ(texture().width, width);
    struct stretch {
        const char* name;
        double lat0, lat1, lon0, lon1;
    } table[] = {
        {"central Pacific", -10.0, 10.0, -170.0, -130.0},
        {"southern Indian Ocean", -40.0, -20.0, 60.0, 90.0},
        {"North Atlantic", 20.0, 40.0, -60.0, -30.0},
    };
    for (const stretch& s : table) {
        double lowest = 255.0, highest = 0.0;
        for (int i = 0; i <= 20; ++i)
            for (int j = 0; j <= 20; ++j) {
                double v = at(day_plane, s.lat0 + (s.lat1 - s.lat0) * i / 20.0, s.lon0 + (s.lon1 - s.lon0) * j / 20.0);
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
        EXPECT_LT(highest, water_code) << s.name;
        EXPECT_LE(highest - lowest, 6.0) << s.name;
    }
}

TEST(surface_texture, palette_knots_are_a_dark_sea_and_bluish_ice) {
    std::ifstream f(run_dir + "/surface_generated.txt");
    ASSERT_TRUE(f.good());
    std::vector<std::vector<double>> knots;
    std::string line;
    while (std::getline(f, line)) {
        double r, g, b;
        int i;
        if (std::sscanf(line.c_str(), "const vec3 day_knot%d = vec3(%lf, %lf, %lf)", &i, &r, &g, &b) == 4)
            knots.push_back({r, g, b});
    }
    ASSERT_EQ(int(knots.size()), palette_knots);
    auto luminance = [](const std::vector<double>& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; };
    for (int i = 2; i + 1 < palette_knots; ++i)
        EXPECT_LE(luminance(knots[0]), 0.5 * luminance(knots[i])) << palette_places[i].name;
    const std::vector<double>& ice = knots[palette_knots - 1];
    EXPECT_GE(ice[2], ice[0]);
    EXPECT_GT(luminance(ice), 0.7);
    for (const auto& k : knots)
        for (double c : k) {
            EXPECT_GT(c, 0.0);
            EXPECT_LT(c, 1.0);
        }
}

TEST(surface_texture, generator_output_is_reproducible) {
    std::string dir = testing::TempDir();
    std::string out = dir + "/surface_again.jpg";
    std::string include = dir + "/surface_again.txt";
    std::string command = generator_command + " '" + out + "' '" + include + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    auto bytes = [](const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(bytes(out), bytes(run_dir + "/tex/nightearth.jpg"));
    EXPECT_EQ(bytes(include), bytes(run_dir + "/surface_generated.txt"));
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc != 6) {
        std::printf("usage: test_surface_texture <run dir> <generator> <night.jpg> <day.jpg> <BSC>\n");
        return 2;
    }
    run_dir = argv[1];
    generator_command = std::string("'") + argv[2] + "' '" + argv[3] + "' '" + argv[4] + "' '" + argv[5] + "'";
    return RUN_ALL_TESTS();
}

// Checks of the shader lab's logic: the pose file (the built-in poses keep
// their exact cameras, malformed blocks are refused with their line) and the
// image figures (what the per-pixel noise sees that the block PSNR cannot,
// the period search of the time series, and the shimmer between two frames
// of a turning camera).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "lab_metrics.h"
#include "lab_poses.h"

namespace {

using lab::dvec;

void expect_near(dvec a, dvec b, double tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

std::vector<lab::pose> shipped_poses() {
    std::vector<lab::pose> poses;
    std::string error;
    EXPECT_TRUE(lab::read_pose_file(KESTROVA_LAB_POSES, poses, error)) << error;
    return poses;
}

// The cameras the lab built in code before the pose file, recomputed here as
// it did, so the file is held to the very same views.
const double deg = 3.14159265358979323846 / 180.0;
const dvec sun = {-0.0928069, 0.9465175, -0.3090170};
struct camera {
    dvec eye, forward, up;
};
camera old_start() {
    dvec eye = {-0.467287, -0.223999, 0.868115};
    dvec z = {0.177043, -0.919557, -0.350815};
    dvec r = lab::normalize(eye);
    dvec x = dvec{1.0, 0.0, 0.0} - r.x * r;
    dvec y = lab::normalize(lab::cross(z, x));
    z = lab::normalize(lab::cross(x, y));
    return {eye, -1.0 * z, y};
}
camera old_local(double lat, double lon, double altitude_km, double heading, double pitch) {
    dvec up = {std::cos(lat * deg) * std::cos(lon * deg), std::cos(lat * deg) * std::sin(lon * deg), std::sin(lat * deg)};
    dvec east = lab::normalize(lab::cross({0.0, 0.0, 1.0}, up));
    dvec north = lab::cross(up, east);
    dvec level = std::cos(heading * deg) * north + std::sin(heading * deg) * east;
    dvec forward = std::cos(pitch * deg) * level + std::sin(pitch * deg) * up;
    dvec right = lab::normalize(lab::cross(forward, up));
    return {(1.0 + altitude_km / 6371.0) * up, forward, lab::cross(right, forward)};
}
camera old_terminator() {
    dvec along = lab::normalize(lab::cross(sun, {0.0, 0.0, 1.0}));
    dvec north = lab::normalize(lab::cross(along, sun));
    dvec n = lab::normalize(std::cos(55.0 * deg) * along + std::sin(55.0 * deg) * north);
    dvec tangent = lab::normalize(lab::cross(sun, n));
    dvec forward = lab::normalize(std::cos(-40.0 * deg) * tangent + std::sin(-40.0 * deg) * n);
    dvec right = lab::normalize(lab::cross(forward, n));
    return {(1.0 + 2000.0 / 6371.0) * n, forward, lab::cross(right, forward)};
}
camera old_planet() {
    dvec side = lab::normalize(lab::cross(sun, {0.0, 0.0, 1.0}));
    dvec eye = 4.0 * lab::normalize(-0.45 * sun + 0.75 * side + 0.55 * dvec{0.0, 0.0, 1.0});
    dvec forward = lab::normalize(-1.0 * eye);
    dvec right = lab::normalize(lab::cross(forward, {0.0, 0.0, 1.0}));
    return {eye, forward, lab::cross(right, forward)};
}

TEST(LabPoses, ShippedFileKeepsTheFourOriginalCamerasExactly) {
    std::vector<lab::pose> poses = shipped_poses();
    struct {
        const char* name;
        camera expected;
    } cases[] = {
        {"start", old_start()},
        {"canada", old_local(56.0, -98.0, 400.0, 10.0, -22.0)},
        {"terminator", old_terminator()},
        {"planet", old_planet()},
    };
    for (const auto& c : cases) {
        const lab::pose* p = lab::find_pose(poses, c.name);
        ASSERT_NE(p, nullptr) << c.name;
        expect_near(p->eye, c.expected.eye, 1e-9, c.name);
        expect_near(p->forward, c.expected.forward, 1e-9, c.name);
        expect_near(p->up, c.expected.up, 1e-9, c.name);
        EXPECT_EQ(p->fov_deg, 70.0) << c.name;
        EXPECT_EQ(p->time_s, 30.0) << c.name;
    }
    EXPECT_EQ(lab::find_pose(poses, "start")->title, "start pose, 70 km over the Gulf of Alaska");
}

TEST(LabPoses, EveryShippedCameraIsAnOrthonormalViewAboveTheGround) {
    for (const lab::pose& p : shipped_poses()) {
        EXPECT_GT(lab::length(p.eye), 1.0) << p.name;
        EXPECT_NEAR(lab::length(p.forward), 1.0, 1e-12) << p.name;
        EXPECT_NEAR(lab::length(p.up), 1.0, 1e-12) << p.name;
        EXPECT_NEAR(lab::dot(p.forward, p.up), 0.0, 1e-12) << p.name;
    }
}

TEST(LabPoses, ViewFormsAndDefaults) {
    const char* text =
        "# a comment\n"
        "pose down\n"
        "geo 0 0 637.1\n"
        "heading 0 -90\n"
        "\n"
        "pose east\n"
        "title  looking east  \n"
        "geo 0 90 0.5\n"
        "heading 90 0\n"
        "fov 20\n"
        "time 4.5\r\n"
        "pose centre\n"
        "position 0 -3 0\n"
        "look_at 0 0 0\n"
        "up 0 0.5 2\n";
    std::vector<lab::pose> poses;
    std::string error;
    ASSERT_TRUE(lab::parse_poses(text, "t", poses, error)) << error;
    ASSERT_EQ(poses.size(), 3u);
    // Straight down over 0 N 0 E: the heading (north) shows at the top.
    expect_near(poses[0].eye, {1.1, 0, 0}, 1e-12, "down eye");
    expect_near(poses[0].forward, {-1, 0, 0}, 1e-12, "down forward");
    expect_near(poses[0].up, {0, 0, 1}, 1e-12, "down up");
    EXPECT_EQ(poses[0].title, "down");
    EXPECT_EQ(poses[0].fov_deg, 70.0);
    EXPECT_EQ(poses[0].time_s, 30.0);
    // At 0 N 90 E the east is -x.
    expect_near(poses[1].forward, {-1, 0, 0}, 1e-12, "east forward");
    expect_near(poses[1].up, {0, 1, 0}, 1e-12, "east up");
    EXPECT_EQ(poses[1].title, "looking east");
    EXPECT_EQ(poses[1].fov_deg, 20.0);
    EXPECT_EQ(poses[1].time_s, 4.5);
    // An up that is not perpendicular to the view is levelled against it.
    expect_near(poses[2].forward, {0, 1, 0}, 1e-12, "centre forward");
    expect_near(poses[2].up, {0, 0, 1}, 1e-12, "centre up");
}

TEST(LabPoses, MalformedBlocksAreRefusedWithTheirLine) {
    const std::string good = "pose a\nposition 0 0 2\nforward 1 0 0\n";
    struct {
        std::string text, expected;
    } cases[] = {
        {"position 0 0 2\n", "t:1: 'position' before the first pose line"},
        {good + "colour red\n", "t:4: unknown key 'colour'"},
        {good + "pose a\nposition 0 0 2\nforward 1 0 0\n", "t:4: pose a is defined twice"},
        {"pose ../x\n", "t:1: pose name '../x': use a-z, 0-9, _ and - only"},
        {"pose a b\n", "t:1: pose takes one name"},
        {"pose a\ntitle x | y\n", "t:2: title needs text without '|'"},
        {"pose a\nposition 0 0\n", "t:2: position takes three numbers"},
        {"pose a\nposition 0 0 2 3\n", "t:2: position takes three numbers"},
        {"pose a\nposition 0 0 nan\n", "t:2: position takes three numbers"},
        {"pose a\nforward 1 0 0x\n", "t:2: forward takes three numbers"},
        {"pose a\ngeo 91 0 10\n", "t:2: latitude beyond 90 degrees"},
        {"pose a\nheading 0 95\n", "t:2: pitch beyond 90 degrees"},
        {"pose a\nforward 1 0 0\n", "t:1: pose a: no position (position X Y Z or geo LAT LON ALT_KM)"},
        {"pose a\nposition 0 0 2\n", "t:1: pose a: no view (forward, heading or look_at)"},
        {"pose a\nposition 0 0 2\ngeo 0 0 1\nforward 1 0 0\n", "t:1: pose a: give one of position and geo, not both"},
        {good + "look_at 0 0 0\n", "t:1: pose a: give one of forward, heading and look_at"},
        {"pose a\nposition 0 0.5 0\nforward 1 0 0\n", "t:1: pose a: the camera is not above the ground"},
        {"pose a\ngeo 0 0 -1\nforward 1 0 0\n", "t:1: pose a: the camera is not above the ground"},
        {"pose a\nposition 0 0 2\nlook_at 0 0 2\n", "t:1: pose a: look_at is the camera's own position"},
        {"pose a\nposition 0 0 2\nforward 0 0 -1\n", "t:1: pose a: the up direction is parallel to the view; give another with up X Y Z"},
        {"pose a\ngeo 90 0 10\nheading 0 -10\n", "t:1: pose a: heading is undefined at a pole; use forward"},
        {good + "fov 180\n", "t:1: pose a: fov must lie between 0 and 180 degrees"},
        {"# nothing\n", "t:1: no poses"},
    };
    for (const auto& c : cases) {
        std::vector<lab::pose> poses;
        std::string error;
        EXPECT_FALSE(lab::parse_poses(c.text, "t", poses, error)) << c.text;
        EXPECT_EQ(error, c.expected) << c.text;
    }
    std::vector<lab::pose> poses;
    std::string error;
    EXPECT_FALSE(lab::read_pose_file("/nonexistent/poses.txt", poses, error));
    EXPECT_EQ(error, "cannot read the pose file /nonexistent/poses.txt");
}

TEST(LabPoses, SelectionKeepsTheListsOrderAndNamesTheKnownPoses) {
    std::vector<lab::pose> all, picked;
    std::string error;
    ASSERT_TRUE(lab::parse_poses("pose a\nposition 0 0 2\nforward 1 0 0\npose b\nposition 0 0 3\nforward 1 0 0\n", "t",
                                 all, error));
    ASSERT_TRUE(lab::select_poses(all, "", picked, error));
    EXPECT_EQ(picked.size(), 2u);
    ASSERT_TRUE(lab::select_poses(all, "b,a", picked, error));
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0].name, "b");
    EXPECT_EQ(picked[1].name, "a");
    EXPECT_FALSE(lab::select_poses(all, "a,c", picked, error));
    EXPECT_EQ(error, "no pose named 'c'; the poses are: a b");
    EXPECT_FALSE(lab::select_poses(all, ",", picked, error));
}

lab::frame flat(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    lab::frame f;
    f.width = w;
    f.height = h;
    for (int i = 0; i < w * h; ++i) f.rgb.insert(f.rgb.end(), {r, g, b});
    return f;
}

TEST(LabMetrics, PixelFiguresSeeTheDitherThatBlockMeansForgive) {
    lab::frame reference = flat(8, 8, 100, 80, 60);
    EXPECT_EQ(lab::compare_frames(reference, reference).psnr_db, 99.0);

    // +-2 levels of single-pixel checkerboard in every channel: every 2x2
    // block averages back to the reference.
    lab::frame dithered = reference;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 3; ++c) dithered.rgb[(y * 8 + x) * 3 + c] += (x + y) % 2 ? 2 : -2;
    lab::comparison d = lab::compare_frames(dithered, reference);
    EXPECT_EQ(d.psnr_db, 99.0);
    for (double rms : d.rms_levels) EXPECT_DOUBLE_EQ(rms, 2.0);
    EXPECT_NEAR(d.grain, 2.0 * 8.0 / 9.0, 1e-9);  // 2 against a 3x3 mean of 2/9
    EXPECT_EQ(d.reference_grain, 0.0);
    EXPECT_EQ(d.coverage, 1.0);

    // A smooth offset of 3 levels in red: error, but no grain.
    lab::frame offset = reference;
    for (size_t i = 0; i < offset.rgb.size(); i += 3) offset.rgb[i] += 3;
    lab::comparison o = lab::compare_frames(offset, reference);
    EXPECT_NEAR(o.psnr_db, 10.0 * std::log10(255.0 * 255.0 / 3.0), 1e-9);
    EXPECT_DOUBLE_EQ(o.rms_levels[0], 3.0);
    EXPECT_EQ(o.rms_levels[1], 0.0);
    EXPECT_EQ(o.grain, 0.0);
}

TEST(LabMetrics, DarkBlocksCountNowhere) {
    // The left half is lit in the reference only, the right half is dark in
    // both but differs by a level: only the left half is measured.
    lab::frame image = flat(8, 4, 0, 0, 0), reference = flat(8, 4, 0, 0, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            size_t i = size_t(y * 8 + x) * 3;
            if (x < 4) reference.rgb[i + 1] = 6;  // 6 > 2% of 255
            else image.rgb[i + 2] = 5, reference.rgb[i + 2] = 4;
        }
    lab::comparison c = lab::compare_frames(image, reference);
    EXPECT_DOUBLE_EQ(c.coverage, 0.5);
    EXPECT_DOUBLE_EQ(c.rms_levels[1], 6.0);
    EXPECT_EQ(c.rms_levels[2], 0.0);
    EXPECT_NEAR(c.psnr_db, 10.0 * std::log10(255.0 * 255.0 / 12.0), 1e-9);
}

// Frames of a tiny scene whose brightness follows f(t).
std::vector<lab::block_sums> series(int count, double (*f)(int)) {
    std::vector<lab::block_sums> frames;
    for (int t = 0; t < count; ++t) {
        lab::frame fr = flat(4, 4, 0, 0, 0);
        for (int i = 0; i < 16; ++i) fr.rgb[size_t(i) * 3 + 1] = (unsigned char)(f(t) + 10 * (i % 3 == t % 5));
        frames.push_back(lab::sum_blocks(fr));
    }
    return frames;
}

TEST(LabMetrics, SeriesFindsARepeatAndItsLag) {
    // A loop of 15 frames (period 15) over a pattern of period 5: lag 15 repeats exactly.
    auto looped = series(60, [](int t) { return 100.0 + 3.0 * (t % 15); });
    std::vector<lab::similar_pair> best = lab::most_similar_lags(looped, 5, 3);
    ASSERT_EQ(best.size(), 3u);
    EXPECT_EQ(best[0].psnr_db, 99.0);
    EXPECT_EQ((best[0].second - best[0].first) % 15, 0);
    for (size_t i = 0; i < best.size(); ++i)
        for (size_t j = 0; j < i; ++j) EXPECT_GT(std::abs((best[i].second - best[i].first) - (best[j].second - best[j].first)), 2);
    EXPECT_LT(lab::median_psnr_at_lag(looped, 1), 99.0);

    // A steady brightening never repeats: every lag of 5 or more is further than lag 1.
    auto rising = series(40, [](int t) { return 20.0 + 4.0 * t; });
    best = lab::most_similar_lags(rising, 5, 1);
    ASSERT_EQ(best.size(), 1u);
    EXPECT_LT(best[0].psnr_db, lab::median_psnr_at_lag(rising, 1));
    EXPECT_TRUE(lab::most_similar_lags(rising, 40, 1).empty());
}

TEST(LabMetrics, RefinementFindsAPeakBetweenGridPoints) {
    // A period of 15.6986 s seen from the whole-second grid point 16.
    double value = 0.0;
    double at = lab::refine_peak([](double x) { return -std::fabs(x - 15.6986); }, 16.0, 1.0, 3, value);
    EXPECT_NEAR(at, 15.6986, 0.001);
    EXPECT_NEAR(value, 0.0, 0.001);
}

// ---- figures of the sky

void put(lab::frame& f, int x, int row_from_top, unsigned char v) {
    size_t i = (size_t(f.height - 1 - row_from_top) * f.width + x) * 3;
    f.rgb[i] = f.rgb[i + 1] = f.rgb[i + 2] = v;
}

TEST(LabSky, StarsArePointsThatStandOutAndCountOnce) {
    lab::frame f = flat(40, 20, 10, 10, 10);
    put(f, 5, 3, 200);                  // a star in the top rows
    put(f, 20, 10, 120);                // a star spread over two equal pixels counts once
    put(f, 21, 10, 120);
    put(f, 30, 15, 30);                 // too faint above the sky (10 + 25 > 30)
    for (int x = 8; x < 16; ++x) put(f, x, 16, 150);  // a bright line is not a point
    EXPECT_EQ(lab::count_point_sources(f, 0, 20), 2);
    EXPECT_EQ(lab::count_point_sources(f, 0, 7), 1);
    EXPECT_EQ(lab::count_point_sources(f, 7, 20), 1);
    EXPECT_EQ(lab::count_point_sources(flat(40, 20, 10, 10, 10), 0, 20), 0);
}

TEST(LabSky, RingGapsAreCutsWhoseBrightestGreenIsDark) {
    // Vertical cuts across a horizontal ring on row 5 (bottom-up): lit in 9
    // columns of 10, one dark gap.
    lab::frame f = flat(10, 10, 0, 0, 0);
    std::vector<lab::ring_cut> cuts;
    for (int x = 0; x < 10; ++x) {
        if (x != 4) f.rgb[(size_t(5) * 10 + x) * 3 + 1] = 100;
        cuts.push_back({x + 0.5, 2.5, x + 0.5, 8.5});
    }
    cuts.push_back({0.5, 2.5, 0.5, 12.5});  // leaves the frame: not counted
    lab::ring_figures r = lab::ring_continuity(f, cuts);
    EXPECT_EQ(r.cuts, 10);
    EXPECT_DOUBLE_EQ(r.mean, 90.0);
    EXPECT_DOUBLE_EQ(r.below_share, 0.1);
}

void set_pixel(lab::frame& f, int x, int row_from_top, int r, int g, int b) {
    unsigned char* p = &f.rgb[(size_t(f.height - 1 - row_from_top) * f.width + x) * 3];
    p[0] = (unsigned char)r, p[1] = (unsigned char)g, p[2] = (unsigned char)b;
}

TEST(LabGround, BoxMeanCountsRowsFromTheTop) {
    // Rows are stored bottom first: a box over the top half must see the
    // pixels drawn in the top rows, not the bottom ones.
    lab::frame f = flat(4, 4, 0, 0, 0);
    for (int x = 0; x < 4; ++x) set_pixel(f, x, 0, 40, 80, 120);
    lab::box_colour top = lab::box_mean(f, {0.0, 0.0, 1.0, 0.5});
    EXPECT_EQ(top.pixels, 8);
    EXPECT_DOUBLE_EQ(top.rgb[0], 20.0);
    EXPECT_DOUBLE_EQ(top.rgb[2], 60.0);
    EXPECT_DOUBLE_EQ(lab::box_mean(f, {0.0, 0.5, 1.0, 1.0}).rgb[1], 0.0);
    EXPECT_EQ(lab::box_mean(f, {1.2, 0.0, 1.5, 1.0}).pixels, 0);
}

TEST(LabGround, GlintTopIsTheShareNearTheBrightestGlintPixel) {
    struct pixel {
        int x, row, r, g, b;
    };
    struct {
        const char* what;
        std::vector<pixel> pixels;
        int glint, brightest_red;
        double near_top;
    } cases[] = {
        {"no glint", {}, 0, 0, 0.0},
        // Four glint pixels in the lower half, two of them within 10 levels
        // of the brightest in every channel; a bluish pixel and one in the
        // upper half are not glint.
        {"half near the top",
         {{0, 5, 255, 200, 150}, {1, 5, 250, 192, 141}, {2, 6, 180, 120, 90}, {3, 7, 120, 100, 60},
          {4, 6, 120, 130, 200}, {5, 1, 255, 255, 200}},
         4, 255, 0.5},
        // One channel 11 levels off is not near.
        {"one channel off", {{0, 4, 240, 180, 120}, {1, 4, 240, 169, 120}}, 2, 240, 0.5},
    };
    for (const auto& c : cases) {
        lab::frame f = flat(8, 8, 10, 10, 10);
        for (const pixel& p : c.pixels) set_pixel(f, p.x, p.row, p.r, p.g, p.b);
        lab::glint_figures g = lab::glint_top(f);
        EXPECT_EQ(g.pixels, c.glint) << c.what;
        EXPECT_EQ(g.brightest[0], c.brightest_red) << c.what;
        EXPECT_DOUBLE_EQ(g.near_top, c.near_top) << c.what;
    }
}

}  // namespace

// A scene given by direction (azimuth, elevation in radians) drawn as the lab
// draws a pose: rows bottom first, fov 70 degrees; turned: the camera turned
// right by turn radians.
template <class scene>
lab::frame draw_scene(scene g, int w, int h, double turn) {
    lab::frame f;
    f.width = w;
    f.height = h;
    double tan_y = std::tan(35.0 * 3.14159265358979 / 180.0), tan_x = tan_y * w / h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double X = (2.0 * (x + 0.5) / w - 1.0) * tan_x, Y = (2.0 * (y + 0.5) / h - 1.0) * tan_y;
            double v = g(std::atan(X) + turn, std::atan(Y / std::sqrt(1.0 + X * X)));
            unsigned char c = (unsigned char)std::lround(std::min(255.0, std::max(0.0, v)));
            f.rgb.insert(f.rgb.end(), {c, c, c});
        }
    return f;
}

TEST(LabMetrics, ShimmerSeesAliasedDetailAndForgivesSmoothMotion) {
    const int w = 320, h = 180;
    const double pixel = 2.0 * std::tan(35.0 * 3.14159265358979 / 180.0) / h, turn = 0.3 * pixel;
    // Smooth light moves with the turn: undoing it leaves nothing.
    auto smooth = [&](double az, double el) {
        return 120.0 + 100.0 * std::sin(az / (9.0 * pixel)) * std::cos(el / (7.0 * pixel));
    };
    lab::shimmer_figures s =
        lab::measure_shimmer(draw_scene(smooth, w, h, 0.0), draw_scene(smooth, w, h, turn), 70.0, turn, 32, 0.25);
    EXPECT_GT(s.light_pixels, w * h / 2);
    EXPECT_LT(s.changed, 0.001);
    // Dots finer than a pixel, sampled at points: they alias, and a third of
    // a pixel of turn redraws them at random.
    auto dots = [&](double az, double el) {
        double cx = std::floor(az / (0.37 * pixel)), cy = std::floor(el / (0.41 * pixel));
        double hash = std::fmod(std::fabs(std::sin(cx * 12.9898 + cy * 78.233) * 43758.5453), 1.0);
        return hash < 0.3 ? 220.0 : 0.0;
    };
    lab::shimmer_figures d =
        lab::measure_shimmer(draw_scene(dots, w, h, 0.0), draw_scene(dots, w, h, turn), 70.0, turn, 32, 0.25);
    EXPECT_GT(d.changed, 0.3);
    // A turn of three pixels to the right is undone as one to the right, not to the left.
    lab::frame turned = draw_scene(smooth, w, h, 3.0 * pixel);
    EXPECT_LT(lab::measure_shimmer(draw_scene(smooth, w, h, 0.0), turned, 70.0, 3.0 * pixel, 32, 0.25).changed, 0.001);
    EXPECT_GT(lab::measure_shimmer(draw_scene(smooth, w, h, 0.0), turned, 70.0, -3.0 * pixel, 32, 0.25).changed, 0.05);
}

TEST(LabMetrics, TwoRowAlternationSeesAZipperNotAGradient) {
    // A vertical ramp of 2 levels a row: no alternation at all.
    lab::frame ramp = flat(8, 16, 0, 0, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) ramp.rgb[(y * 8 + x) * 3 + 1] = (unsigned char)(100 + 2 * y);
    EXPECT_NEAR(lab::two_row_alternation(ramp, ramp), 0.0, 1e-12);
    // Rows in pairs of +-3 levels around it in green, the pattern a march
    // shared by 2x2 quads leaves: each block's second difference is 12 / 4 = 3
    // in green, none in red and blue.
    lab::frame zipper = ramp;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) zipper.rgb[(y * 8 + x) * 3 + 1] += (y / 2) % 2 ? 3 : -3;
    EXPECT_NEAR(lab::two_row_alternation(zipper, ramp), 3.0 / std::sqrt(3.0), 1e-9);
    // A one-row alternation averages out inside the blocks.
    lab::frame fine = ramp;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) fine.rgb[(y * 8 + x) * 3 + 1] += y % 2 ? 3 : -3;
    EXPECT_NEAR(lab::two_row_alternation(fine, ramp), 0.0, 1e-12);
}

TEST(LabMetrics, LowerBordersFollowTheCurtainsNotTheirBrightness) {
    // Rows are bottom row first. A curtain from row 5 up in the left half,
    // from row 9 up in the right half; a lone bright pixel below is no border.
    auto curtain = [](int left, int right, unsigned char level) {
        lab::frame f = flat(4, 20, 0, 0, 0);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 4; ++x)
                if (y >= (x < 2 ? left : right)) f.rgb[(y * 4 + x) * 3 + 1] = level;
        f.rgb[(1 * 4 + 0) * 3 + 1] = level;
        return f;
    };
    std::vector<int> a = lab::lower_borders(curtain(5, 9, 200));
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0], 20 - 1 - 5);  // counted from the top
    EXPECT_EQ(a[3], 20 - 1 - 9);
    // Dimmer, same shape: no move. Moved down by 3 rows on the right: median 1.5.
    int columns = 0;
    EXPECT_EQ(lab::median_border_move(a, lab::lower_borders(curtain(5, 9, 60)), columns), 0.0);
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(lab::median_border_move(a, lab::lower_borders(curtain(5, 6, 200)), columns), 1.5);
    // A dark frame has no borders.
    EXPECT_EQ(lab::median_border_move(a, lab::lower_borders(flat(4, 20, 0, 0, 0)), columns), 0.0);
    EXPECT_EQ(columns, 0);

    lab::frame b = flat(4, 4, 10, 20, 30);
    lab::frame c = b;
    c.rgb[7] = 37;
    EXPECT_EQ(lab::largest_change(b, c), 17);
}

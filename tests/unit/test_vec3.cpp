// vec3 and orient: layout, rounding of division and normalize, and the frame
// operations that decide how the camera turns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "vec3.h"

namespace {

void expect_near(const vec3& actual, const vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expect_orthonormal(const orient& f) {
    EXPECT_NEAR(length(f.x), 1.0f, 1e-6f);
    EXPECT_NEAR(length(f.y), 1.0f, 1e-6f);
    EXPECT_NEAR(length(f.z), 1.0f, 1e-6f);
    EXPECT_NEAR(dot(f.x, f.y), 0.0f, 1e-6f);
    EXPECT_NEAR(dot(f.y, f.z), 0.0f, 1e-6f);
    EXPECT_NEAR(dot(f.z, f.x), 0.0f, 1e-6f);
    expect_near(cross(f.x, f.y), f.z, 1e-6f);
}

}  // namespace

// The camera goes to glUniform3fvARB as a pointer to three floats.
TEST(vec3, is_three_contiguous_floats) {
    static_assert(sizeof(vec3) == 3 * sizeof(float), "vec3 must be three packed floats");
    static_assert(offsetof(vec3, x) == 0 && offsetof(vec3, y) == 4 && offsetof(vec3, z) == 8,
                  "vec3 components must be x, y, z in order");
    vec3 v(1.0f, 2.0f, 3.0f);
    const float* p = v.data();
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_EQ(p[1], 2.0f);
    EXPECT_EQ(p[2], 3.0f);
}

// Division multiplies by the 64-bit reciprocal rounded to 32 bits, which is
// not the same as dividing each component: these values tell the two apart.
TEST(vec3, division_and_normalize_multiply_by_a_rounded_reciprocal) {
    vec3 q = vec3(5.0f, 7.0f, 10.0f) / 3.0f;
    EXPECT_EQ(q.x, 1.66666675f);  // 5.0f / 3.0f would give 1.66666663f
    EXPECT_EQ(q.y, 2.33333349f);
    EXPECT_EQ(q.z, 3.33333349f);

    vec3 n = normalize(vec3(5.0f, 0.0f, 12.0f));
    EXPECT_EQ(n.x, 0.384615391f);
    EXPECT_EQ(n.z, 0.923076987f);  // 12.0f / 13.0f would give 0.923076928f
    EXPECT_EQ(length(vec3(9.0f, 12.0f, 20.0f)), 25.0f);
}

TEST(vec3, lerp_and_clamp) {
    vec3 a(1.0f, 0.0f, 0.0f), b(0.0f, 1.0f, 0.0f);
    expect_near(lerp(a, b, 0.0f), a, 0.0f);
    expect_near(lerp(a, b, 1.0f), b, 0.0f);
    // Halfway between two unit vectors is shorter than 1 and stays so.
    EXPECT_NEAR(length(lerp(a, b, 0.5f)), std::sqrt(0.5f), 1e-6f);

    struct { float v, expected; } cases[] = {{0.005f, 0.01f}, {1.5f, 1.0f}, {0.5f, 0.5f},
                                             {0.01f, 0.01f}, {1.0f, 1.0f}};
    for (auto c : cases) EXPECT_EQ(clamp(c.v, 0.01f, 1.0f), c.expected) << c.v;
}

TEST(orient, default_frame_is_right_handed_and_looks_along_world_y) {
    orient f;
    expect_near(cross(vec3(1, 0, 0), vec3(0, 0, 1)), vec3(0, -1, 0), 0.0f);
    expect_near(cross(f.x, f.y), f.z, 0.0f);
    expect_near(f.z, vec3(0, -1, 0), 0.0f);
}

TEST(orient, orthonormal_frames_come_back_unchanged) {
    orient turned;
    turned.rotate(0.3, -0.2);
    orient frames[] = {orient(), turned};
    for (const orient& f : frames) {
        orient g = f;
        g.orthonormalize();
        expect_near(g.x, f.x, 1e-6f);
        expect_near(g.y, f.y, 1e-6f);
        expect_near(g.z, f.z, 1e-6f);
        g = f;
        g.rotate(0.0, 0.0);
        expect_near(g.x, f.x, 1e-6f);
        expect_near(g.y, f.y, 1e-6f);
        expect_near(g.z, f.z, 1e-6f);
    }
}

// y keeps its direction, z comes from x and y, then x from y and z; a skewed
// x shows the order.
TEST(orient, orthonormalize_keeps_y_and_rebuilds_z_then_x) {
    orient f;
    f.x = vec3(1.0f, 1.0f, 0.0f);
    f.y = vec3(0.0f, 0.0f, 2.0f);
    f.z = vec3(5.0f, 5.0f, 5.0f);  // ignored: rebuilt from x and y
    f.orthonormalize();
    const float h = 0.70710678f;
    expect_near(f.y, vec3(0, 0, 1), 1e-7f);
    expect_near(f.z, vec3(h, -h, 0), 1e-6f);
    expect_near(f.x, vec3(h, h, 0), 1e-6f);

    orient g;
    g.y = vec3(0.3f, 0.2f, 2.0f);
    vec3 old_y = g.y;
    g.orthonormalize();
    expect_orthonormal(g);
    expect_near(cross(g.y, old_y), vec3(0, 0, 0), 1e-6f);
    EXPECT_GT(dot(g.y, old_y), 0.0f);
}

// rotate adds multiples of z: a = 1 turns 45 degrees about y, with the view
// (-z) swinging toward +x; b = 1 turns 45 degrees about x, toward +y.
TEST(orient, rotate_turns_the_view_toward_x_and_y) {
    const float h = 0.7071f;
    struct {
        double a, b;
        vec3 x, y, z;
    } cases[] = {
        {1.0, 0.0, vec3(h, -h, 0), vec3(0, 0, 1), vec3(-h, -h, 0)},
        {0.0, 1.0, vec3(1, 0, 0), vec3(0, -h, h), vec3(0, -h, -h)},
    };
    for (const auto& c : cases) {
        orient f;
        f.rotate(c.a, c.b);
        expect_near(f.x, c.x, 5e-5f);
        expect_near(f.y, c.y, 5e-5f);
        expect_near(f.z, c.z, 5e-5f);
        expect_orthonormal(f);
    }
}

// The render pass keeps the camera between two radii: outside the planet,
// and inside the proxy sphere that the far plane still covers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "camera.h"

namespace {

TEST(within_radii, moves_only_positions_outside_the_shell_along_their_own_direction) {
    const vec3 direction = normalize(vec3(-0.467287f, -0.223999f, 0.868115f));
    struct {
        float radius, expected;
    } cases[] = {
        {1.011f, 1.011f}, {1.0001f, 1.0001f}, {80.0f, 80.0f},  // inside: unchanged
        {1.00001f, 1.0001f}, {0.5f, 1.0001f},                  // below the surface
        {80.5f, 80.0f}, {1e30f, 80.0f},                        // past the outer radius
    };
    for (const auto& c : cases) {
        vec3 p = direction * c.radius;
        vec3 q = within_radii(p, 1.0001f, 80.0f);
        EXPECT_NEAR(length(q), c.expected, c.expected * 1e-6f) << c.radius;
        EXPECT_GT(dot(normalize(q), direction), 0.99999f) << c.radius;
        if (c.radius == c.expected) {
            EXPECT_TRUE(q.x == p.x && q.y == p.y && q.z == p.z) << c.radius;
        }
    }
}

}  // namespace

// The motion model of one camera update, run on the process-wide camera state
// with a fake joystick: time step, flight keys, Escape, levelling, damping,
// the up-speed buttons, joystick motion and the trailing view frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "camera.h"
#include "camera_motion.h"
#include "input.h"

namespace {

const unsigned char w_key = 'w';
float fake_axes[5];
unsigned char fake_buttons[9];
std::map<int, std::string> axis_labels, button_labels;

float fake_axis(int index, const char* label) {
    axis_labels[index] = label;
    return fake_axes[index];
}

unsigned char fake_button(int index, const char* label) {
    button_labels[index] = label;
    return fake_buttons[index];
}

const joystick_reader fake_joysticks = {fake_axis, fake_button};

void expect_near(const vec3& actual, const vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expect_same_frame(const orient& a, const orient& b, float tolerance) {
    expect_near(a.x, b.x, tolerance);
    expect_near(a.y, b.y, tolerance);
    expect_near(a.z, b.z, tolerance);
}

float frame_gap(const orient& a, const orient& b) {
    return length(a.x - b.x) + length(a.y - b.y) + length(a.z - b.z);
}

class camera_motion : public ::testing::Test {
protected:
    bool keys[256];

    void SetUp() override {
        std::memset(keys, 0, sizeof keys);
        std::memset(fake_axes, 0, sizeof fake_axes);
        std::memset(fake_buttons, 0, sizeof fake_buttons);
        axis_labels.clear();
        button_labels.clear();
        // Two radii out on the world z axis: the default frame is level here.
        camera = vec3(0.0f, 0.0f, 2.0f);
        camera_orient = orient();
        view_orient = orient();
        view_orient_created = false;
        up_speed = 0.0;
        last_update_time = 0.0f;
        reset_time_step = false;
        level_to_surface = false;
        held_key_count = 0;
        held_button_count = 0;
        std::memset(key_down, 0, sizeof key_down);
    }

    bool update(float dt, float speed_scale = 0.02f) {
        return advance_camera(dt, speed_scale, keys, fake_joysticks);
    }
};

TEST_F(camera_motion, time_step_counts_from_the_previous_update_and_can_be_reset) {
    // The first step is the whole time since the toolkit started.
    EXPECT_FLOAT_EQ(take_time_step(2500), 2.5f);
    EXPECT_NEAR(take_time_step(2516), 0.016f, 1e-6f);
    reset_time_step = true;
    EXPECT_EQ(take_time_step(2600), 0.0f);
    EXPECT_FALSE(reset_time_step);
    // The reset step still moved the clock on.
    EXPECT_NEAR(take_time_step(2633), 0.033f, 1e-6f);
}

TEST_F(camera_motion, no_input_leaves_the_camera_still_and_a_level_frame_level) {
    level_to_surface = true;
    const vec3 start = camera;
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(update(0.016f));
    expect_near(camera, start, 0.0f);
    expect_same_frame(camera_orient, orient(), 1e-6f);
    expect_same_frame(view_orient, orient(), 1e-6f);
}

TEST_F(camera_motion, view_frame_trails_the_camera_frame_and_converges) {
    level_to_surface = true;
    update(0.016f);
    camera_orient.rotate(0.4, 0.0);  // as a mouse drag would, between frames
    float gap = frame_gap(view_orient, camera_orient);
    for (int i = 0; i < 60; ++i) {
        update(0.016f);
        float next = frame_gap(view_orient, camera_orient);
        ASSERT_LT(next, gap) << "update " << i;
        gap = next;
    }
    EXPECT_LT(gap, 1e-3f);

    // A long stall lets the view all but jump to the camera frame.
    camera_orient.rotate(-0.4, 0.0);
    update(3.0f);
    expect_same_frame(view_orient, camera_orient, 1e-5f);
}

TEST_F(camera_motion, flight_keys_move_along_the_camera_axes) {
    camera_orient.rotate(0.3, 0.2);  // a frame unlike the world axes
    const orient f = camera_orient;
    const float step = 0.5f * 0.02f;
    struct {
        unsigned char key;
        vec3 direction;
    } cases[] = {
        {'w', -1.0f * f.z}, {'s', f.z}, {'a', -1.0f * f.x},
        {'d', f.x}, {'q', f.y}, {'z', -1.0f * f.y},
        {'W', vec3()}, {'Q', vec3()},  // only the lower-case letters steer
    };
    for (const auto& c : cases) {
        camera = vec3();
        camera_orient = f;
        std::memset(keys, 0, sizeof keys);
        keys[c.key] = true;
        ASSERT_TRUE(update(0.5f));
        SCOPED_TRACE(std::string(1, char(c.key)));
        expect_near(camera, step * c.direction, 1e-8f);
    }
}

TEST_F(camera_motion, opposite_keys_cancel) {
    camera_orient.rotate(0.3, 0.2);
    const char* pairs[] = {"ws", "ad", "qz", "wsadqz"};
    for (const char* pair : pairs) {
        camera = vec3(0.0f, 0.0f, 2.0f);
        std::memset(keys, 0, sizeof keys);
        for (const char* k = pair; *k; ++k) keys[(unsigned char)*k] = true;
        ASSERT_TRUE(update(0.5f));
        expect_near(camera, vec3(0.0f, 0.0f, 2.0f), 1e-6f);
    }
}

// The update right after a key goes down while none was held has dt = 0:
// nothing moves, the speed keeps its value, and the view closes 1 % of its gap.
TEST_F(camera_motion, first_update_after_a_key_goes_down_has_no_time_step) {
    take_time_step(1000);
    update(0.016f);
    camera_orient.rotate(0.5, 0.0);
    const orient before_view = view_orient;
    const vec3 before = camera;
    up_speed = 0.3;

    record_key_down('w');
    float dt = take_time_step(1250);
    EXPECT_EQ(dt, 0.0f);
    keys[w_key] = true;
    fake_axes[1] = 1.0f;
    fake_axes[4] = 1.0f;
    fake_buttons[7] = 1;
    const orient turned = camera_orient;
    ASSERT_TRUE(update(dt));

    expect_near(camera, before, 0.0f);
    expect_same_frame(camera_orient, turned, 1e-6f);
    EXPECT_NEAR(up_speed, 0.4, 1e-12);  // kept, plus one button increment
    expect_near(view_orient.z, lerp(before_view.z, camera_orient.z, 0.01f), 1e-7f);
}

// The damping factor 10 dt is used as it is up to 1.0 and replaced by 0.9
// above; the float nearest 0.1 is already above, since 10 times it exceeds 1.
TEST_F(camera_motion, up_speed_damping_jumps_at_a_tenth_of_a_second) {
    const float just_below = std::nextafter(0.1f, 0.0f);
    struct {
        float dt;
        double low, high;  // bounds on the fraction of the speed kept
    } cases[] = {
        {0.0f, 1.0, 1.0},
        {0.05f, 0.5 - 1e-7, 0.5 + 1e-7},
        {just_below, 1e-8, 1e-7},
        {0.1f, 0.1 - 1e-12, 0.1 + 1e-12},
        {0.25f, 0.1 - 1e-12, 0.1 + 1e-12},
        {40.0f, 0.1 - 1e-12, 0.1 + 1e-12},
    };
    for (const auto& c : cases) {
        up_speed = 1.0;
        ASSERT_TRUE(update(c.dt));
        EXPECT_GE(up_speed, c.low) << "dt " << c.dt;
        EXPECT_LE(up_speed, c.high) << "dt " << c.dt;
    }
}

// One increment of 0.1 per update against damping of 10 dt settles at
// 0.01 / dt, so each update rises about 0.01 x speed_scale at any frame rate.
TEST_F(camera_motion, z_up_button_settles_the_rise_per_update) {
    const float speed_scale = 0.02f;
    for (float dt : {0.01f, 0.02f, 0.05f}) {
        up_speed = 0.0;
        camera = vec3(0.0f, 0.0f, 2.0f);
        fake_buttons[7] = 1;
        fake_buttons[8] = 0;
        for (int i = 0; i < 400; ++i) update(dt, speed_scale);
        EXPECT_NEAR(up_speed, 0.01 / dt, 1e-6 / dt) << "dt " << dt;
        float before = camera.z;
        update(dt, speed_scale);
        EXPECT_NEAR(camera.z - before, 0.01f * speed_scale, 2e-6f) << "dt " << dt;

        // "Z down" pulls the other way; both held cancel.
        fake_buttons[8] = 1;
        double held = up_speed;
        update(0.0f, speed_scale);
        EXPECT_NEAR(up_speed, held, 1e-12);
    }
}

TEST_F(camera_motion, joystick_axes_move_and_turn_the_camera) {
    const float dt = 0.5f, step = dt * 0.02f;
    struct {
        int axis;
        vec3 moved;       // per unit of step, in the default frame
        vec3 view_turn;   // sign of the change of the view direction -z
    } cases[] = {
        {1, vec3(1, 0, 0), vec3()},    // "X move": right
        {2, vec3(0, -1, 0), vec3()},   // "Y move": backward (+z is world -y)
        {4, vec3(), vec3(1, 0, 0)},    // "X look": view turns right (+x)
        {3, vec3(), vec3(0, 0, -1)},   // "Y look": view turns down (-y is world -z)
    };
    for (const auto& c : cases) {
        SetUp();
        fake_axes[c.axis] = 1.0f;
        ASSERT_TRUE(update(dt));
        SCOPED_TRACE(c.axis);
        expect_near(camera - vec3(0.0f, 0.0f, 2.0f), step * c.moved, 1e-6f);
        vec3 turn = -1.0f * camera_orient.z - vec3(0, 1, 0);
        if (length(c.view_turn) == 0.0f) {
            expect_near(turn, vec3(), 1e-6f);
        } else {
            EXPECT_GT(dot(turn, c.view_turn), 0.4f);  // atan(0.5) is about 27 degrees
        }
    }
    // Each control is asked for by its index and label.
    std::map<int, std::string> axes = {{1, "X move"}, {2, "Y move"}, {3, "Y look"}, {4, "X look"}};
    std::map<int, std::string> buttons = {{7, "Z up"}, {8, "Z down"}};
    EXPECT_EQ(axis_labels, axes);
    EXPECT_EQ(button_labels, buttons);
}

// Escape ends the update right after the flight keys: no levelling, no
// joystick query, no view frame.
TEST_F(camera_motion, escape_stops_the_update_after_the_flight_keys) {
    level_to_surface = true;
    camera_orient.y = vec3(0.0f, 0.3f, 1.0f);  // not level: levelling would change it
    up_speed = 1.0;
    keys[w_key] = true;
    keys[27] = true;
    EXPECT_FALSE(update(0.5f));
    EXPECT_GT(camera.y, 0.0f);  // 'w' still moved it forward, along world +y
    EXPECT_EQ(camera_orient.y.y, 0.3f);
    EXPECT_EQ(up_speed, 1.0);
    EXPECT_FALSE(view_orient_created);
    EXPECT_TRUE(axis_labels.empty() && button_labels.empty());
}

// The start pose written by startup is not orthonormal (y is a copy of the
// position); the first update levels it and the view starts aligned with it.
TEST_F(camera_motion, first_update_makes_the_start_pose_orthonormal) {
    camera = vec3(-0.467287f, -0.223999f, 0.868115f);
    camera_orient.z = vec3(0.177043f, -0.919557f, -0.350815f);
    camera_orient.y = camera;
    level_to_surface = true;

    // About 70 km up, so the render pass hands over a speed scale near 0.0105.
    EXPECT_NEAR((length(camera) - 0.99) * 0.5, 0.0105, 1e-4);

    const vec3 start = camera;
    ASSERT_TRUE(update(take_time_step(1873), 0.0105f));
    expect_near(camera, start, 0.0f);
    const orient& f = camera_orient;
    for (const vec3& axis : {f.x, f.y, f.z}) EXPECT_NEAR(length(axis), 1.0f, 1e-6f);
    EXPECT_NEAR(dot(f.x, f.y), 0.0f, 1e-6f);
    EXPECT_NEAR(dot(f.y, f.z), 0.0f, 1e-6f);
    expect_near(cross(f.x, f.y), f.z, 1e-6f);
    EXPECT_NEAR(dot(f.x, normalize(camera)), 0.0f, 1e-6f);  // no roll against the horizon
    EXPECT_TRUE(view_orient_created);
    expect_same_frame(view_orient, camera_orient, 1e-6f);
}

}  // namespace

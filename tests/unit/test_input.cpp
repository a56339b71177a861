// The keyboard and mouse callbacks' state changes: held flags and counts, the
// time-step reset on the first key, and the mouse drag turning the camera frame.
#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <cmath>
#include <cstring>
#include <string>

#include "camera.h"
#include "input.h"

namespace {

class input : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(key_down, 0, sizeof key_down);
        held_key_count = 0;
        held_button_count = 0;
        mouse_last_x = 0;
        mouse_last_y = 0;
        reset_time_step = false;
        pointer_in_window = true;
        camera_orient = orient();
    }
};

// Where the keyboard goes in the scripts below; check_keyboard_focus asks it.
keyboard_focus script_focus = focus_on_window;
int focus_queries = 0;
keyboard_focus scripted_focus() {
    ++focus_queries;
    return script_focus;
}

// A script of events: "+w" presses w, "-w" releases it, "!" clears the
// time-step reset as the next camera update would. '<' and '>': the pointer
// leaves and enters the window; '#': the window is hidden. 'F' (the
// keyboard on the window), 'P' (it follows the pointer), 'E' (it went to
// another window): where the keyboard goes from then on. '.': a frame,
// which checks that.
void play(const std::string& script) {
    script_focus = focus_on_window;
    for (size_t i = 0; i < script.size();) {
        char c = script[i];
        if (std::strchr("!<>#FPE.", c)) {
            if (c == '!') reset_time_step = false;
            if (c == '<' || c == '>') on_pointer_entry(c == '<' ? GLUT_LEFT : GLUT_ENTERED);
            if (c == '#') on_window_status(GLUT_HIDDEN);
            if (c == 'F') script_focus = focus_on_window;
            if (c == 'P') script_focus = focus_follows_pointer;
            if (c == 'E') script_focus = focus_elsewhere;
            if (c == '.') check_keyboard_focus(scripted_focus);
            i += 1;
            continue;
        }
        unsigned char key = (unsigned char)script[i + 1];
        if (script[i] == '+') record_key_down(key);
        if (script[i] == '-') record_key_up(key);
        i += 2;
    }
}

TEST_F(input, keys_are_held_and_counted) {
    struct {
        const char* script;
        int count;
        bool reset;
        const char* held;  // the keys whose flag is set afterwards
    } cases[] = {
        {"+w", 1, true, "w"},
        {"+w-w", 0, true, ""},
        {"+w!+a", 2, false, "wa"},      // a second key does not reset again
        {"+w!+a-w!", 1, false, "a"},
        {"+w!+a-w-a+s", 1, true, "s"},  // all were released: the next one resets
        {"-w", 0, false, ""},           // release without press stays at 0
        {"-w-w+d", 1, true, "d"},
        {"+w+W-W", 1, true, "w"},       // with and without Shift are different keys
        {"+\x1b", 1, true, "\x1b"},
        {"+w!+w-w", 0, false, ""},      // a second key-down of a held key (its key-up lost)
        // With the keyboard on the window the pointer may leave and come
        // back: what is held stays held, and the count stays right.
        {"+w<.", 1, true, "w"},
        {"+w<.>.!+a-w.", 1, false, "a"},
        {"+w<.-w", 0, true, ""},
        // Where the keyboard follows the pointer, leaving takes the keyboard
        // away: the next frame releases what is held. Entering again holds
        // nothing, and the next key starts from a reset time step.
        {"P+w+q<.", 0, true, ""},
        {"P+w<>.", 1, true, "w"},       // back before any frame: nothing was missed
        {"P+w<.>.", 0, true, ""},
        {"P+w<.!+a", 1, true, "a"},
        {"P+w.", 1, true, "w"},
        // The keyboard taken by another window: released at the next frame,
        // and a key-up for a key dropped then is not counted against a key
        // held since.
        {"+w+aE.", 0, true, ""},
        {"+wE.F!+a-w.", 1, true, "a"},
        {"+w<E.>F.", 0, true, ""},
        {"+wE", 1, true, "w"},          // nothing is dropped before the frame looks
        {"+w#", 0, true, ""},           // hidden: released at once, whoever has the keyboard
    };
    for (const auto& c : cases) {
        SetUp();
        play(c.script);
        SCOPED_TRACE(c.script);
        EXPECT_EQ(held_key_count, c.count);
        EXPECT_EQ(reset_time_step, c.reset);
        for (int k = 0; k < 256; ++k)
            EXPECT_EQ(key_down[k], std::strchr(c.held, k) != nullptr && k != 0) << "key " << k;
    }
}

TEST_F(input, any_button_counts_and_the_count_never_goes_below_zero) {
    record_mouse_button(GLUT_DOWN, 12, 34);
    EXPECT_EQ(held_button_count, 1);
    EXPECT_EQ(mouse_last_x, 12);
    EXPECT_EQ(mouse_last_y, 34);
    record_mouse_button(GLUT_DOWN, 15, 30);  // a second button
    EXPECT_EQ(held_button_count, 2);
    record_mouse_button(GLUT_UP, 16, 31);
    record_mouse_button(GLUT_UP, 17, 32);
    EXPECT_EQ(held_button_count, 0);
    record_mouse_button(GLUT_UP, 18, 33);  // a release nobody pressed
    EXPECT_EQ(held_button_count, 0);
    EXPECT_EQ(mouse_last_x, 18);
    EXPECT_EQ(mouse_last_y, 33);
    EXPECT_FALSE(reset_time_step);
}

// A drag goes on outside the window while the keyboard stays; buttons are
// released with the keys when it goes.
TEST_F(input, buttons_are_released_with_the_keyboard_not_with_the_pointer) {
    record_mouse_button(GLUT_DOWN, 1, 1);
    record_mouse_button(GLUT_DOWN, 1, 1);
    on_window_status(GLUT_FULLY_RETAINED);
    on_pointer_entry(GLUT_LEFT);
    script_focus = focus_on_window;
    check_keyboard_focus(scripted_focus);
    EXPECT_EQ(held_button_count, 2);
    script_focus = focus_follows_pointer;
    check_keyboard_focus(scripted_focus);
    EXPECT_EQ(held_button_count, 0);
    record_mouse_button(GLUT_UP, 1, 1);  // the release seen later
    EXPECT_EQ(held_button_count, 0);
}

// The window system is asked only while something is held.
TEST_F(input, the_focus_is_asked_only_while_input_is_held) {
    focus_queries = 0;
    script_focus = focus_elsewhere;
    check_keyboard_focus(scripted_focus);
    EXPECT_EQ(focus_queries, 0);
    record_key_down('w');
    check_keyboard_focus(scripted_focus);
    check_keyboard_focus(scripted_focus);
    EXPECT_EQ(focus_queries, 1);
    EXPECT_FALSE(key_down['w']);
}

// The scene follows the pointer: right turns the view left, down turns it up;
// 200 pixels give 45 degrees. The view direction is -z.
TEST_F(input, drag_turns_the_camera_frame_at_once) {
    struct {
        int x, y;
        double a, b;       // the rotate that the drag amounts to
        vec3 view_turn;    // the way the view direction moves, in the default frame
    } cases[] = {
        {110, 100, -0.05, 0.0, vec3(-1, 0, 0)},  // right: view to -x, left
        {90, 100, 0.05, 0.0, vec3(1, 0, 0)},
        {100, 110, 0.0, 0.05, vec3(0, 0, 1)},   // down: view to +y (world +z), up
        {100, 90, 0.0, -0.05, vec3(0, 0, -1)},
    };
    for (const auto& c : cases) {
        SetUp();
        record_mouse_button(GLUT_DOWN, 100, 100);
        on_mouse_drag(c.x, c.y);
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        orient expected;
        expected.rotate(c.a, c.b);
        EXPECT_NEAR(length(camera_orient.z - expected.z), 0.0f, 1e-6f);
        EXPECT_NEAR(length(camera_orient.y - expected.y), 0.0f, 1e-6f);
        vec3 turn = -1.0f * camera_orient.z - vec3(0, 1, 0);
        EXPECT_GT(dot(turn, c.view_turn), 0.04f);
        EXPECT_EQ(mouse_last_x, c.x);
        EXPECT_EQ(mouse_last_y, c.y);
    }

    SetUp();
    record_mouse_button(GLUT_DOWN, 0, 0);
    on_mouse_drag(200, 0);
    EXPECT_NEAR(std::acos(dot(camera_orient.z, orient().z)), 0.785398f, 1e-5f);
}

}  // namespace

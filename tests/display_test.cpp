// SPDX-License-Identifier: MIT
// The window's side of the platform layer that needs no window: the scaling
// rule (where the 800 x 600 frame goes in a drawable of any size, and which
// frame pixel each window pixel shows), and the translation of the window's
// own events and keys.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/hooks.hpp"
#include "platform/platform.hpp"
#include "platform/scaling.hpp"
#include "support/headless.hpp"

namespace platform {
std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "{" << r.x << ", " << r.y << ", " << r.w << " x " << r.h << "}";
}
}  // namespace platform

namespace {

using platform::Rect;

struct FitCase {
    const char* name;
    int drawable_w;
    int drawable_h;
    Rect expected;
};

// The largest 4 x 3 rectangle of whole pixels that fits, centred.
const FitCase FIT_CASES[] = {
    {"same_size", 800, 600, {0, 0, 800, 600}},
    {"twice", 1600, 1200, {0, 0, 1600, 1200}},
    {"three_times", 2400, 1800, {0, 0, 2400, 1800}},
    {"full_hd_bars_at_the_sides", 1920, 1080, {240, 0, 1440, 1080}},
    {"xga_fractional", 1024, 768, {0, 0, 1024, 768}},
    {"uhd_bars_at_the_sides", 3840, 2160, {480, 0, 2880, 2160}},
    // One pixel more each way is not enough for a larger 4:3 picture: the
    // frame stays at 1x, pixel for pixel, with a one-pixel bar.
    {"one_pixel_larger", 801, 601, {0, 0, 800, 600}},
    {"wide_strip", 2400, 600, {800, 0, 800, 600}},
    {"tall_strip", 800, 1000, {0, 200, 800, 600}},
    {"sxga_bars_above_and_below", 1280, 1024, {0, 32, 1280, 960}},
    {"tiny", 160, 120, {0, 0, 160, 120}},
    {"tiny_odd", 50, 30, {5, 0, 40, 30}},
    {"smaller_than_one_shape", 3, 2, {1, 1, 0, 0}},
    {"nothing", 0, 0, {0, 0, 0, 0}},
};

class FitFrameTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitFrameTest, KeepsTheShapeCentredInTheDrawable) {
    const FitCase& c = GetParam();
    EXPECT_EQ(platform::fit_frame(800, 600, c.drawable_w, c.drawable_h), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FitFrameTest, ::testing::ValuesIn(FIT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct NearestCase {
    const char* name;
    int source;
    int target;
    int i;
    int expected;
};

const NearestCase NEAREST_CASES[] = {
    {"identity_first", 800, 800, 0, 0},
    {"identity_last", 800, 800, 799, 799},
    {"twice_first_pair", 800, 1600, 1, 0},
    {"twice_second_pair", 800, 1600, 2, 1},
    {"twice_last", 800, 1600, 1599, 799},
    {"thrice_third", 800, 2400, 2, 0},
    {"thrice_fourth", 800, 2400, 3, 1},
    {"full_hd_third", 800, 1440, 2, 1},
    {"full_hd_fifth", 800, 1440, 4, 2},
    {"full_hd_last", 800, 1440, 1439, 799},
    {"fifth_first", 800, 160, 0, 2},
    {"fifth_last", 800, 160, 159, 797},
};

class NearestSourceTest : public ::testing::TestWithParam<NearestCase> {};

TEST_P(NearestSourceTest, ShowsThePixelUnderTheCentre) {
    const NearestCase& c = GetParam();
    EXPECT_EQ(platform::nearest_source(c.i, c.source, c.target), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, NearestSourceTest, ::testing::ValuesIn(NEAREST_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct SpreadCase {
    const char* name;
    int target;
    int fewest;  // the fewest window pixels any frame pixel covers
    int most;
};

// Enlarged, every frame pixel shows, each over the same number of window
// pixels at a whole-number scale and over one of two neighbouring numbers in
// between: no frame column or row is lost, none is widened by more than one.
const SpreadCase SPREAD_CASES[] = {
    {"identity", 800, 1, 1},
    {"twice", 1600, 2, 2},
    {"thrice", 2400, 3, 3},
    {"xga", 1024, 1, 2},
    {"full_hd", 1440, 1, 2},
    {"uhd", 2880, 3, 4},
};

class NearestSpreadTest : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(NearestSpreadTest, EveryFramePixelShowsEvenly) {
    const SpreadCase& c = GetParam();
    std::map<int, int> covered;
    int previous = -1;
    for (int i = 0; i < c.target; ++i) {
        const int source = platform::nearest_source(i, 800, c.target);
        ASSERT_GE(source, previous) << "window pixel " << i << " goes back";
        previous = source;
        ++covered[source];
    }
    ASSERT_EQ(covered.size(), 800u);
    for (const auto& [source, count] : covered) {
        EXPECT_GE(count, c.fewest) << "frame pixel " << source;
        EXPECT_LE(count, c.most) << "frame pixel " << source;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NearestSpreadTest, ::testing::ValuesIn(SPREAD_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Window events and the window's keys, through SDL's own queue.

using platform::Event;
using platform::InjectedEvent;
namespace keys = platform::keys;

constexpr platform::KeyCode F11 = keys::F11;
constexpr platform::KeyCode RETURN = keys::RETURN;
// The keypad's Enter, SDL's key code for scancode 88.
constexpr platform::KeyCode KEYPAD_ENTER = keys::scancode_key(88);

struct Raw {
    enum class Kind { key, event };
    Kind kind;
    platform::KeyCode key = 0;
    platform::HeldAlt alt = platform::HeldAlt::none;
    InjectedEvent event = InjectedEvent::quit;
};

Raw key(platform::KeyCode k) { return {Raw::Kind::key, k}; }
Raw alt_key(platform::KeyCode k) { return {Raw::Kind::key, k, platform::HeldAlt::left}; }
// AltGr on many keyboards; Alt+Enter means the same with either Alt.
Raw right_alt_key(platform::KeyCode k) { return {Raw::Kind::key, k, platform::HeldAlt::right}; }
Raw event(InjectedEvent e) { return {Raw::Kind::event, 0, platform::HeldAlt::none, e}; }

const Event FOCUS_LOST{Event::Kind::focus_lost, 0};
Event down(platform::KeyCode k) { return {Event::Kind::key_down, k}; }

struct WindowEventCase {
    const char* name;
    std::vector<Raw> queued;
    std::vector<Event> expected;
};

const WindowEventCase WINDOW_EVENT_CASES[] = {
    {"focus_lost_kept", {event(InjectedEvent::focus_lost)}, {FOCUS_LOST}},
    // Coming back changes nothing: the player closes the shop with P.
    {"focus_gained_dropped", {event(InjectedEvent::focus_gained)}, {}},
    // The window's keys reach no rule of the game.
    {"f11_taken_by_the_window", {key(F11)}, {}},
    {"alt_f11_taken_by_the_window", {alt_key(F11)}, {}},
    {"alt_enter_taken_by_the_window", {alt_key(RETURN)}, {}},
    {"right_alt_enter_taken_by_the_window", {right_alt_key(RETURN)}, {}},
    {"alt_keypad_enter_taken_by_the_window", {alt_key(KEYPAD_ENTER)}, {}},
    {"right_alt_keypad_enter_taken_by_the_window", {right_alt_key(KEYPAD_ENTER)}, {}},
    {"enter_alone_kept", {key(RETURN)}, {down(RETURN)}},
    {"keypad_enter_alone_kept", {key(KEYPAD_ENTER)}, {down(KEYPAD_ENTER)}},
    {"alt_p_kept", {alt_key(keys::P)}, {down(keys::P)}},
    {"right_alt_p_kept", {right_alt_key(keys::P)}, {down(keys::P)}},
    {"order_kept",
     {key(keys::NUM_1), event(InjectedEvent::focus_lost), key(F11),
      event(InjectedEvent::focus_gained), key(keys::P), alt_key(RETURN), key(keys::ESCAPE)},
     {down(keys::NUM_1), FOCUS_LOST, down(keys::P), down(keys::ESCAPE)}},
};

class WindowEventTest : public ::testing::TestWithParam<WindowEventCase> {};

TEST_P(WindowEventTest, KeepsFocusLossAndTakesTheWindowsKeys) {
    const WindowEventCase& c = GetParam();
    support::layer();
    platform::poll_events();  // whatever earlier cases left behind
    for (const Raw& raw : c.queued) {
        switch (raw.kind) {
        case Raw::Kind::key: platform::inject_key_down(raw.key, false, raw.alt); break;
        case Raw::Kind::event: platform::inject_event(raw.event); break;
        }
    }
    EXPECT_EQ(platform::poll_events(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowEventTest, ::testing::ValuesIn(WINDOW_EVENT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// SPDX-License-Identifier: MIT
// The window's side of the platform layer that needs no window: the scaling
// rule (where the 800 x 600 frame goes in a drawable of any size, and which
// frame pixel each window pixel shows), and the translation of the window's
// own events and keys.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/changes.hpp"
#include "platform/hooks/hooks.hpp"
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

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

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

void PrintTo(const NearestCase& c, std::ostream* out) { *out << c.name; }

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

void PrintTo(const SpreadCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Table, NearestSpreadTest, ::testing::ValuesIn(SPREAD_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct BoundCase {
    const char* name;
    int w;
    int h;
    bool failed;
    Rect expected;
};

// A window too large for a bounded surface keeps its shape within 16384 a
// side and 2^25 pixels; one whose surface failed comes back to 1x.
const BoundCase BOUND_CASES[] = {
    {"within_the_limits", 1920, 1080, false, {0, 0, 1920, 1080}},
    {"eight_k_fits", 7680, 4320, false, {0, 0, 7680, 4320}},
    {"past_every_screen", 32000, 24000, false, {0, 0, 6688, 5016}},
    {"sixteen_thousand", 16000, 12000, false, {0, 0, 6688, 5016}},
    {"one_side_too_long", 20000, 1000, false, {0, 0, 16384, 819}},
    {"surface_failed", 4000, 3000, true, {0, 0, 800, 600}},
};

class BoundedWindowTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(BoundedWindowTest, KeepsTheShapeWithinTheLimits) {
    const BoundCase& c = GetParam();
    const Rect got = platform::bounded_window(c.w, c.h, c.failed, 800, 600);
    EXPECT_EQ(got, c.expected);
    EXPECT_FALSE(platform::too_large_a_window(got.w, got.h));
    EXPECT_EQ(platform::too_large_a_window(c.w, c.h), !(got == Rect{0, 0, c.w, c.h}) && !c.failed);
}

INSTANTIATE_TEST_SUITE_P(Table, BoundedWindowTest, ::testing::ValuesIn(BOUND_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct UnitsCase {
    const char* name;
    int pixels;
    int window_units;
    int drawable_pixels;
    int expected;
};

// A parked window is asked back in its own units: on a desktop that scales
// windows by two, 6688 pixels are 3344 units, not 13376.
const UnitsCase UNITS_CASES[] = {
    {"one_unit_a_pixel", 6688, 32000, 32000, 6688},
    {"scaled_by_two", 6688, 16000, 32000, 3344},
    {"scaled_by_one_and_a_half", 800, 2000, 3000, 533},
    {"past_32_bits_on_the_way", 16384, 200000, 400000, 8192},
    {"never_below_one", 1, 1000, 3000, 1},
};

class WindowUnitsTest : public ::testing::TestWithParam<UnitsCase> {};

TEST_P(WindowUnitsTest, ConvertsDrawablePixelsToTheWindowsUnits) {
    const UnitsCase& c = GetParam();
    EXPECT_EQ(platform::pixels_to_window_units(c.pixels, c.window_units, c.drawable_pixels),
              c.expected);
}

void PrintTo(const UnitsCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Table, WindowUnitsTest, ::testing::ValuesIn(UNITS_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// What changed between two frames' drawing calls.

using platform::Drawing;
using platform::DrawingList;

struct Call {
    Drawing::Kind kind;
    Rect box;
    std::uint32_t value;
    const char* text = "";
};

Call fill(Rect box, std::uint32_t rgb) { return {Drawing::Kind::rect, box, rgb}; }
Call panel(Rect box, std::uint32_t alpha) { return {Drawing::Kind::panel, box, alpha}; }
Call text(Rect box, const char* content) { return {Drawing::Kind::text, box, 0, content}; }

DrawingList list_of(const std::vector<Call>& calls) {
    DrawingList list;
    for (const Call& c : calls) {
        switch (c.kind) {
        case Drawing::Kind::rect: list.add_rect(c.box, c.value); break;
        case Drawing::Kind::panel: list.add_panel(c.box, static_cast<std::uint8_t>(c.value)); break;
        case Drawing::Kind::text: list.add_text(c.box, c.text); break;
        }
    }
    return list;
}

constexpr Rect FRAME{0, 0, 800, 600};
constexpr Rect SHIP{375, 285, 50, 30};
constexpr Rect ENEMY{100, 40, 40, 40};
constexpr Rect ENEMY_LOWER{100, 42, 40, 40};
constexpr Rect SCORE{10, 10, 120, 30};

struct ChangeCase {
    const char* name;
    std::vector<Call> before;
    std::vector<Call> now;
    std::vector<Rect> expected;
};

const ChangeCase CHANGE_CASES[] = {
    {"nothing_changed", {fill(ENEMY, 0xFF0000), fill(SHIP, 0xFFFFFF), text(SCORE, "Score: 0")},
     {fill(ENEMY, 0xFF0000), fill(SHIP, 0xFFFFFF), text(SCORE, "Score: 0")}, {}},
    // The old place and the new, as one box where they overlap.
    {"moved_down_two_rows", {fill(ENEMY, 0xFF0000)}, {fill(ENEMY_LOWER, 0xFF0000)},
     {{100, 40, 40, 42}}},
    // What stays between moving calls is not sent.
    {"the_ship_at_rest_among_movers",
     {fill(ENEMY, 0xFF0000), fill(SHIP, 0xFFFFFF), fill({600, 500, 5, 10}, 0xFFFFFF)},
     {fill(ENEMY_LOWER, 0xFF0000), fill(SHIP, 0xFFFFFF), fill({600, 490, 5, 10}, 0xFFFFFF)},
     {{100, 40, 40, 42}, {600, 490, 5, 20}}},
    {"colour_alone", {fill(SHIP, 0xFFFFFF)}, {fill(SHIP, 0xFF0000)}, {SHIP}},
    {"text_alone", {text(SCORE, "Score: 0")}, {text(SCORE, "Score: 10")}, {SCORE}},
    {"panel_alpha", {panel(SHIP, 220)}, {panel(SHIP, 200)}, {SHIP}},
    {"a_call_of_another_kind", {fill(SHIP, 220)}, {panel(SHIP, 220)}, {SHIP}},
    {"one_more_at_the_start", {fill(SHIP, 0xFFFFFF)}, {fill(ENEMY, 0xFF0000), fill(SHIP, 0xFFFFFF)},
     {ENEMY}},
    {"one_gone_at_the_end", {fill(SHIP, 0xFFFFFF), fill(ENEMY, 0xFF0000)}, {fill(SHIP, 0xFFFFFF)},
     {ENEMY}},
    // The order decides which is on top: of two calls swapped only one can
    // stay, and the other's box (here the ship's, holding both) is sent.
    {"order_swapped", {fill(SHIP, 0xFFFFFF), fill({380, 290, 10, 10}, 0xFF0000)},
     {fill({380, 290, 10, 10}, 0xFF0000), fill(SHIP, 0xFFFFFF)}, {SHIP}},
    // Only what lies inside the frame.
    {"clipped_to_the_frame", {}, {fill({100, -30, 40, 40}, 0xFF0000)}, {{100, 0, 40, 10}}},
    {"outside_entirely", {}, {fill({100, -60, 40, 40}, 0xFF0000)}, {}},
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(const BoundCase& c, std::ostream* out) { *out << c.name; }

class ChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeTest, SendsTheOldAndNewBoxesOfWhatDiffers) {
    const ChangeCase& c = GetParam();
    platform::ChangeFinder finder;
    EXPECT_EQ(finder.changed(list_of(c.before), list_of(c.now), FRAME), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ChangeTest, ::testing::ValuesIn(CHANGE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A list is cleared and recorded again every frame, its slots reused: a slot
// keeps nothing of the call it held, or a frame drawn like the last would
// differ from it and be sent whole every frame.
TEST(ChangeReuseTest, AReusedListEqualsAFreshOne) {
    DrawingList reused;
    reused.add_text(SCORE, "Score: 0");
    reused.clear();
    reused.add_rect(SCORE, 0xFFFFFF);
    platform::ChangeFinder finder;
    EXPECT_EQ(finder.changed(list_of({fill(SCORE, 0xFFFFFF)}), reused, FRAME), std::vector<Rect>{});
}

// A small model of drawing: each call replaces or mixes (for panels and
// texts, which blend over what is there) the values under its box, in order.
std::vector<std::uint32_t> model_picture(const DrawingList& list, Rect frame) {
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(frame.w * frame.h), 0);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Drawing& d = list[i];
        const Rect r = platform::intersection(d.box, frame);
        const std::uint32_t mark = d.value * 2654435761u + static_cast<std::uint32_t>(d.text.size()) +
                                   static_cast<std::uint32_t>(d.kind) * 97;
        for (int y = r.y; y < r.y + r.h; ++y) {
            for (int x = r.x; x < r.x + r.w; ++x) {
                std::uint32_t& p = picture[static_cast<std::size_t>(y * frame.w + x)];
                p = d.kind == Drawing::Kind::rect ? mark : (p * 31 + mark);
            }
        }
    }
    return picture;
}

// Random frames edited from one another as play edits them (calls moved,
// recoloured, added, dropped, swapped), a few of them with 300 calls: every
// pixel where the two model pictures differ lies in a changed box, and the
// boxes never overlap.
TEST(ChangeSweepTest, EveryDifferingPixelLiesInAChangedBox) {
    constexpr Rect SMALL{0, 0, 64, 48};
    std::mt19937_64 engine(2300);
    const auto roll = [&](int n) { return static_cast<int>(engine() % static_cast<std::uint64_t>(n)); };
    const auto random_call = [&]() {
        const Rect box{roll(80) - 8, roll(60) - 6, 1 + roll(20), 1 + roll(16)};
        const int kind = roll(4);
        if (kind == 0) return panel(box, 100 + static_cast<std::uint32_t>(roll(3)));
        if (kind == 1) return text(box, roll(2) == 0 ? "a" : "bb");
        return fill(box, static_cast<std::uint32_t>(roll(4)));
    };
    platform::ChangeFinder finder;
    for (int round = 0; round < 3000; ++round) {
        std::vector<Call> before;
        // Now and then a list long enough that its middle is too large to
        // match call for call, and counts as changed whole.
        for (int i = round % 50 == 0 ? 300 : roll(30); i > 0; --i) before.push_back(random_call());
        std::vector<Call> now = before;
        for (int edits = roll(6); edits > 0 && !now.empty(); --edits) {
            const std::size_t at = static_cast<std::size_t>(roll(static_cast<int>(now.size())));
            switch (roll(5)) {
            case 0: now[at].box.y += 1 + roll(3); break;
            case 1: now[at].value ^= 1; break;
            case 2: now.insert(now.begin() + static_cast<std::ptrdiff_t>(at), random_call()); break;
            case 3: now.erase(now.begin() + static_cast<std::ptrdiff_t>(at)); break;
            default: std::swap(now[at], now[static_cast<std::size_t>(roll(static_cast<int>(now.size())))]);
            }
        }
        const DrawingList old_list = list_of(before);
        const DrawingList new_list = list_of(now);
        const std::vector<Rect> boxes = finder.changed(old_list, new_list, SMALL);
        std::vector<int> covered(static_cast<std::size_t>(SMALL.w * SMALL.h), 0);
        for (Rect r : boxes) {
            ASSERT_EQ(platform::intersection(r, SMALL), r) << "round " << round;
            for (int y = r.y; y < r.y + r.h; ++y) {
                for (int x = r.x; x < r.x + r.w; ++x) ++covered[static_cast<std::size_t>(y * SMALL.w + x)];
            }
        }
        const auto a = model_picture(old_list, SMALL);
        const auto b = model_picture(new_list, SMALL);
        for (std::size_t p = 0; p < a.size(); ++p) {
            ASSERT_LE(covered[p], 1) << "boxes overlap at pixel " << p << ", round " << round;
            if (a[p] != b[p]) {
                ASSERT_EQ(covered[p], 1) << "pixel " << p << " differs unsent, round " << round;
            }
        }
        if (before.size() == now.size() && std::equal(before.begin(), before.end(), now.begin(),
                                                       [](const Call& x, const Call& y) {
                                                           return x.kind == y.kind && x.box == y.box &&
                                                                  x.value == y.value &&
                                                                  std::string(x.text) == y.text;
                                                       })) {
            EXPECT_TRUE(boxes.empty()) << "round " << round;
        }
    }
}

// Boxes merged into disjoint bands cover exactly their union.
TEST(DisjointUnionTest, CoversExactlyTheUnionWithoutOverlap) {
    std::mt19937_64 engine(23);
    for (int round = 0; round < 2000; ++round) {
        std::vector<Rect> boxes;
        for (int i = static_cast<int>(engine() % 12); i > 0; --i) {
            boxes.push_back({static_cast<int>(engine() % 40), static_cast<int>(engine() % 30),
                             static_cast<int>(engine() % 12), static_cast<int>(engine() % 10)});
        }
        std::vector<int> wanted(64 * 48, 0);
        for (Rect r : boxes) {
            for (int y = r.y; y < r.y + r.h; ++y) {
                for (int x = r.x; x < r.x + r.w; ++x) wanted[static_cast<std::size_t>(y * 64 + x)] = 1;
            }
        }
        std::vector<Rect> out;
        platform::disjoint_union(boxes, out);
        std::vector<int> got(64 * 48, 0);
        for (Rect r : out) {
            ASSERT_GT(r.w, 0);
            ASSERT_GT(r.h, 0);
            for (int y = r.y; y < r.y + r.h; ++y) {
                for (int x = r.x; x < r.x + r.w; ++x) ++got[static_cast<std::size_t>(y * 64 + x)];
            }
        }
        ASSERT_EQ(got, wanted) << "round " << round;
    }
}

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

void PrintTo(const WindowEventCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Table, WindowEventTest, ::testing::ValuesIn(WINDOW_EVENT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

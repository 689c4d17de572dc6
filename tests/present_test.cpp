// SPDX-License-Identifier: MIT
// The window's present with the real window code, on SDL's dummy video
// driver (a window whose surface lives in memory). At each window size of
// the table, a long random play runs through the game's own frame; after
// every present, the picture of what the window was sent (every rectangle
// the present sent, copied from the window's surface, over what was sent
// before) must equal the whole frame freshly scaled by the rule. Exposes,
// resizes, full-screen toggles and a surface lost mid-frame come in between;
// each makes the picture unknown, so the present after it must send all.
// The present draws only where the frame changed, so the same play is also
// drawn whole in every frame, and the pictures must be the same throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/main.hpp"
#include "platform/hooks/hooks.hpp"
#include "platform/hooks/window_probe.hpp"
#include "support/frame_stream.hpp"

namespace {

using platform::Frame;
using platform::Rect;
using platform::WindowProbe;

// The window backend on the dummy driver, made once for the process.
platform::Platform& window_layer() {
    static const bool dummy = setenv("SDL_VIDEODRIVER", "dummy", 1) == 0;
    static platform::Platform layer(platform::Backend::window);
    EXPECT_TRUE(dummy);
    return layer;
}

// No pixel value of 0xRRGGBB is this: a pixel nobody sent.
constexpr std::uint32_t UNKNOWN = 0xFF000000;

// What the window shows, as far as the presents told it.
struct Shown {
    int w = 0;
    int h = 0;
    std::vector<std::uint32_t> pixels;

    void forget(Rect drawable) {
        w = drawable.w;
        h = drawable.h;
        pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), UNKNOWN);
    }
    void take_sent(const Frame& window) {
        for (const Rect& r : WindowProbe::sent(window)) {
            ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= w && r.y + r.h <= h)
                << "a rectangle sent outside the window: " << r.x << ", " << r.y << ", " << r.w
                << " x " << r.h;
            for (int y = r.y; y < r.y + r.h; ++y) {
                WindowProbe::window_row(window, y, r.x, r.w,
                                        pixels.data() + static_cast<std::size_t>(y) * w + r.x);
            }
        }
    }
};

// The first window pixel that differs from the frame scaled by the rule
// (black outside the picture), or "" when none does.
std::string first_difference(const Shown& shown, const std::vector<std::uint32_t>& frame) {
    const Rect picture = platform::fit_frame(game::SCREEN_W, game::SCREEN_H, shown.w, shown.h);
    std::vector<int> columns(static_cast<std::size_t>(picture.w));
    for (int x = 0; x < picture.w; ++x) {
        columns[static_cast<std::size_t>(x)] = platform::nearest_source(x, game::SCREEN_W, picture.w);
    }
    for (int y = 0; y < shown.h; ++y) {
        const bool in_rows = y >= picture.y && y < picture.y + picture.h;
        const int row = in_rows ? platform::nearest_source(y - picture.y, game::SCREEN_H, picture.h) : 0;
        const std::uint32_t* line = shown.pixels.data() + static_cast<std::size_t>(y) * shown.w;
        for (int x = 0; x < shown.w; ++x) {
            const bool inside = in_rows && x >= picture.x && x < picture.x + picture.w;
            const std::uint32_t expected =
                inside ? frame[static_cast<std::size_t>(row) * game::SCREEN_W +
                               static_cast<std::size_t>(columns[static_cast<std::size_t>(x - picture.x)])]
                       : 0;
            if (line[x] != expected) {
                std::ostringstream out;
                out << "window pixel (" << x << ", " << y << ") of " << shown.w << " x " << shown.h
                    << " is " << std::hex << line[x] << ", the scaled frame " << expected;
                return out.str();
            }
        }
    }
    return "";
}

// Something that happens to the window between frames, as a window system
// or the player would do it.
enum class Disturbance { none, expose, toggle, resize, resize_mid_frame };

Disturbance roll(std::mt19937_64& engine) {
    switch (engine() % 400) {
    case 0:
    case 1: return Disturbance::expose;
    case 2: return Disturbance::toggle;
    case 3: return Disturbance::resize;
    case 4: return Disturbance::resize_mid_frame;
    default: return Disturbance::none;
    }
}

// Sizes a resize goes to, besides the case's own: 1x with one-pixel bars,
// in between, bars above and below, 1.8x on its own, far below 1x, nothing.
constexpr std::array<std::array<int, 2>, 6> ELSEWHERE{
    {{801, 601}, {1024, 768}, {1280, 1024}, {1440, 1080}, {160, 120}, {3, 2}}};

struct PresentCase {
    const char* name;
    int w;
    int h;
    int frames;
};

const PresentCase PRESENT_CASES[] = {
    {"one_x", 800, 600, 3000},
    {"one_x_between_bars", 1000, 600, 1500},
    {"twice", 1600, 1200, 2000},
    {"one_point_eight", 1920, 1080, 2000},
    {"qhd_2560x1440", 2560, 1440, 1500},
    {"uhd_3840x2160", 3840, 2160, 1000},
    {"half", 400, 300, 1500},
};

struct Tally {
    std::array<int, 4> by_state{};
    int sent_nothing = 0;
    int sent_part = 0;
    int sent_whole = 0;
    int whole_needed = 0;  // presents after which a whole one had to come
};

// FNV-1a over a picture: one number a frame keeps a long run's record small.
std::uint64_t fingerprint(const std::vector<std::uint32_t>& pixels) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint32_t pixel : pixels) hash = (hash ^ pixel) * 1099511628211ull;
    return hash;
}

struct Played {
    Tally tally;
    std::vector<std::uint64_t> pictures;  // per frame, what its present left in the frame
};

// The case's seeded play in a window of its size, disturbed now and then;
// drawing only the changes (as the game does), after every present what the
// window was sent must equal the frame scaled. Drawn whole, the run only
// records its pictures, to compare with.
void play_in_window(const PresentCase& c, bool changes_only, Played& played) {
    window_layer();
    Frame window = Frame::open_window(game::SCREEN_W, game::SCREEN_H, "present test");
    WindowProbe::draw_changes_only(window, changes_only);
    const game::Fonts fonts = game::init_fonts();
    WindowProbe::resize(window, c.w, c.h);

    const std::uint64_t seed = 23000 + static_cast<std::uint64_t>(c.w) * 7 + static_cast<std::uint64_t>(c.h);
    support::SeededBytes bytes(seed);
    std::mt19937_64 disturbances(seed);
    std::optional<game::Game> game;
    game.emplace();
    game::reset_shop_hp();
    platform::Random random = platform::random_from_seed(seed);
    platform::FixedClock clock;
    std::vector<platform::KeyCode> held;
    std::uint64_t now = 1000;
    bool full = false;
    bool away = false;
    Shown shown;
    Tally& tally = played.tally;

    for (int n = 0; n < c.frames; ++n) {
        const Disturbance what = roll(disturbances);
        if (what == Disturbance::expose) WindowProbe::queue_expose(window);
        if (what == Disturbance::toggle) {
            platform::toggle_full_screen(window);
            full = !full;
        }
        if (what == Disturbance::resize) {
            const auto& size = ELSEWHERE[disturbances() % ELSEWHERE.size()];
            WindowProbe::resize(window, away ? c.w : size[0], away ? c.h : size[1]);
            away = !away;
        }
        const support::FrameBytes bytes_of_frame = support::read_frame(bytes);
        for (platform::KeyCode key : bytes_of_frame.toggled) {
            const auto at = std::find(held.begin(), held.end(), key);
            if (at == held.end()) {
                held.push_back(key);
            } else {
                held.erase(at);
            }
        }
        now += bytes_of_frame.step_ms;
        clock.set(now);
        game::FrameInput input{now, platform::KeySnapshot{held}, platform::poll_events()};
        input.events.insert(input.events.end(), bytes_of_frame.events.begin(), bytes_of_frame.events.end());
        game::Services services{window, fonts, random, clock};
        const game::GameState state = game::run_frame(*game, input, services);
        ++tally.by_state[static_cast<std::size_t>(state)];
        if (!game->running) {  // a quit: the next run starts afresh in the same window
            game.emplace();
            game::reset_shop_hp();
            held.clear();
        }
        const Rect drawn_for = WindowProbe::drawable(window);
        if (what == Disturbance::resize_mid_frame) {
            // The surface the frame was drawn on goes stale before the present.
            WindowProbe::resize(window, away ? c.w : ELSEWHERE[0][0], away ? c.h : ELSEWHERE[0][1]);
            away = !away;
        }
        window.present();

        const Rect drawable = WindowProbe::drawable(window);
        // What the window showed is lost when it was uncovered, toggled or
        // took another size; a resize to the size it has (in full screen, it
        // sets the size to come back to) loses nothing.
        const bool lost_what_it_showed = what == Disturbance::expose || what == Disturbance::toggle ||
                                         drawable.w != shown.w || drawable.h != shown.h;
        if (lost_what_it_showed) {
            shown.forget(drawable);
            ++tally.whole_needed;
        }
        const std::vector<Rect> sent = WindowProbe::sent(window);
        if (sent.size() == 1 && sent[0] == drawable) {
            ++tally.sent_whole;
        } else if (sent.empty()) {
            ++tally.sent_nothing;
        } else {
            ++tally.sent_part;
        }
        ASSERT_NO_FATAL_FAILURE(shown.take_sent(window));
        const std::vector<std::uint32_t> picture = WindowProbe::frame_pixels(window);
        played.pictures.push_back(fingerprint(picture));
        // Nothing can be shown of a frame whose surface went stale under it:
        // the next present must send everything.
        if (!changes_only || !(drawn_for == drawable)) continue;
        ASSERT_FALSE(WindowProbe::parked(window)) << "frame " << n;
        const std::string wrong = first_difference(shown, picture);
        ASSERT_EQ(wrong, "") << "after the present of frame " << n << " (" << game::state_name(state)
                             << (full ? ", full screen" : "") << ")";
    }
}

class PresentTest : public ::testing::TestWithParam<PresentCase> {};

// The present draws only the boxes where the frame changed, over what the
// last frame left: the same play drawn whole at once in every frame must
// leave the same picture after every present, at every size and through
// every disturbance.
TEST_P(PresentTest, TheWindowShowsTheScaledFrameAfterEveryPresent) {
    const PresentCase& c = GetParam();
    Played played;
    Played whole;
    ASSERT_NO_FATAL_FAILURE(play_in_window(c, true, played));
    ASSERT_NO_FATAL_FAILURE(play_in_window(c, false, whole));
    ASSERT_EQ(whole.pictures.size(), played.pictures.size());
    for (std::size_t n = 0; n < whole.pictures.size(); ++n) {
        ASSERT_EQ(whole.pictures[n], played.pictures[n])
            << "after the present of frame " << n << ", drawn by its changes and drawn whole";
    }
    // Drawn whole, the same presents send the same parts.
    EXPECT_EQ(whole.tally.sent_part, played.tally.sent_part);
    const Tally& tally = played.tally;
    // The play went through every screen, and most presents sent a part or
    // nothing: sending everything only where something made it necessary.
    for (int seen : tally.by_state) EXPECT_GT(seen, 10);
    EXPECT_GT(tally.sent_nothing, 0);
    EXPECT_GT(tally.sent_part, c.frames / 4);
    EXPECT_LE(tally.sent_whole, tally.whole_needed + 1);
    std::cout << c.name << ": presents sending nothing " << tally.sent_nothing << ", a part "
              << tally.sent_part << ", all " << tally.sent_whole << '\n';
}

INSTANTIATE_TEST_SUITE_P(Table, PresentTest, ::testing::ValuesIn(PRESENT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A window larger than any screen: its surface would cost gigabytes, or fail
// to be made at all. The game runs on, drawing where the window cannot see,
// asks the window back to the largest size within the limits, and shows the
// picture there.
struct TooLargeCase {
    const char* name;
    int w;
    int h;
    Rect comes_back_to;
};

void PrintTo(const TooLargeCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(const PresentCase& c, std::ostream* out) { *out << c.name; }

const TooLargeCase TOO_LARGE_CASES[] = {
    {"past_every_screen", 32000, 24000, {0, 0, 6688, 5016}},
    {"sixteen_thousand_wide", 16000, 12000, {0, 0, 6688, 5016}},
    {"one_side_past_16384", 20000, 1000, {0, 0, 16384, 819}},
};

class TooLargeTest : public ::testing::TestWithParam<TooLargeCase> {};

TEST_P(TooLargeTest, TheGameRunsOnAndTheWindowComesBackWithinTheLimits) {
    const TooLargeCase& c = GetParam();
    window_layer();
    Frame window = Frame::open_window(game::SCREEN_W, game::SCREEN_H, "present test");
    const game::Fonts fonts = game::init_fonts();
    game::Game game;
    game::reset_shop_hp();
    platform::Random random = platform::random_from_seed(27);
    platform::FixedClock clock;
    const auto frame = [&](std::uint64_t now, std::vector<platform::Event> events) {
        clock.set(now);
        game::FrameInput input{now, {}, platform::poll_events()};
        input.events.insert(input.events.end(), events.begin(), events.end());
        game::Services services{window, fonts, random, clock};
        game::run_frame(game, input, services);
        window.present();
    };
    frame(1000, {});
    WindowProbe::resize(window, c.w, c.h);
    // The frame that finds the window too large is drawn, and not shown.
    frame(1016, {support::key_down(platform::keys::NUM_1)});
    EXPECT_TRUE(WindowProbe::parked(window));
    EXPECT_TRUE(WindowProbe::sent(window).empty());
    EXPECT_EQ(WindowProbe::drawable(window), c.comes_back_to);
    Shown shown;
    shown.forget(c.comes_back_to);
    for (std::uint64_t now = 1032; now < 1032 + 6 * 16; now += 16) {
        frame(now, {});
        ASSERT_FALSE(WindowProbe::parked(window));
        ASSERT_EQ(game::current_state(game), game::GameState::playing);
        ASSERT_NO_FATAL_FAILURE(shown.take_sent(window));
        ASSERT_EQ(first_difference(shown, WindowProbe::frame_pixels(window)), "") << "at " << now;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TooLargeTest, ::testing::ValuesIn(TOO_LARGE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

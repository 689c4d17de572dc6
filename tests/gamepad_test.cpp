// SPDX-License-Identifier: MIT
// Game controllers as keys: buttons, sticks and triggers in, key-downs and
// held keys out (presses, holds, thresholds and their gap, the D-pad and the
// stick together, several controllers, disconnecting and focus loss), and
// each button's keys put through the game's own dispatch in every state;
// then SDL's virtual controller through the real platform layer into frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gamepad.hpp"
#include "platform/hooks/hooks.hpp"
#include "platform/hooks/virtual_pad.hpp"
#include "support/dispatch.hpp"
#include "support/headless.hpp"

namespace {

using platform::Event;
using platform::Gamepads;
using platform::KeyCode;
using platform::PadAxis;
using platform::PadButton;
using platform::PadEvent;
using platform::PadId;
namespace keys = platform::keys;

// One step of a case: a controller event, or the window losing focus.
struct Step {
    bool focus_lost = false;
    PadEvent event{};
    std::vector<KeyCode> pressed;  // key-downs this step gives, in order
    std::vector<KeyCode> held;     // held keys after it, in any order
};

Step connect(PadId pad, std::vector<KeyCode> held = {}) {
    return {false, {PadEvent::Kind::connected, pad}, {}, std::move(held)};
}
Step disconnect(PadId pad, std::vector<KeyCode> held = {}) {
    return {false, {PadEvent::Kind::disconnected, pad}, {}, std::move(held)};
}
Step down(PadId pad, PadButton b, std::vector<KeyCode> pressed, std::vector<KeyCode> held = {}) {
    return {false, {PadEvent::Kind::button_down, pad, b}, std::move(pressed), std::move(held)};
}
Step up(PadId pad, PadButton b, std::vector<KeyCode> held = {}) {
    return {false, {PadEvent::Kind::button_up, pad, b}, {}, std::move(held)};
}
Step axis(PadId pad, PadAxis a, int value, std::vector<KeyCode> pressed,
          std::vector<KeyCode> held = {}) {
    return {false, {PadEvent::Kind::axis, pad, PadButton::a, a, value}, std::move(pressed),
            std::move(held)};
}
Step focus_lost(std::vector<KeyCode> held = {}) { return {true, {}, {}, std::move(held)}; }

struct PadCase {
    const char* name;
    std::vector<Step> steps;
};
void PrintTo(const PadCase& c, std::ostream* out) { *out << c.name; }

// The three key-downs that button A gives: fire, buy and level 1.
const std::vector<KeyCode> A_KEYS = {keys::SPACE, keys::B, keys::NUM_1};

const PadCase PAD_CASES[] = {
    {"a_gives_its_keys_once_per_press",
     {connect(1), down(1, PadButton::a, A_KEYS), down(1, PadButton::a, {}), up(1, PadButton::a),
      down(1, PadButton::a, A_KEYS)}},
    {"each_button_gives_its_keys",
     {connect(1), down(1, PadButton::b, {keys::NUM_2}), down(1, PadButton::x, {keys::NUM_3}),
      down(1, PadButton::y, {keys::X}), down(1, PadButton::start, {keys::P}),
      up(1, PadButton::start), down(1, PadButton::back, {keys::R}),
      down(1, PadButton::guide, {keys::ESCAPE}),
      down(1, PadButton::right_shoulder, {keys::SPACE}),
      down(1, PadButton::left_shoulder, {}), down(1, PadButton::left_stick, {}),
      down(1, PadButton::right_stick, {}),
      // Buttons SDL names but the game does not use, and one it does not name.
      down(1, static_cast<PadButton>(15), {}), down(1, static_cast<PadButton>(20), {}),
      down(1, static_cast<PadButton>(200), {})}},
    {"back_and_start_together_quit",
     {connect(1), down(1, PadButton::back, {keys::R}), down(1, PadButton::start, {keys::ESCAPE}),
      up(1, PadButton::back), up(1, PadButton::start), down(1, PadButton::start, {keys::P}),
      down(1, PadButton::back, {keys::ESCAPE}), up(1, PadButton::start),
      up(1, PadButton::back), down(1, PadButton::back, {keys::R})}},
    {"dpad_holds_move_keys",
     {connect(1), down(1, PadButton::dpad_left, {}, {keys::A}),
      down(1, PadButton::dpad_up, {}, {keys::A, keys::W}), up(1, PadButton::dpad_left, {keys::W}),
      down(1, PadButton::dpad_right, {}, {keys::W, keys::D}),
      down(1, PadButton::dpad_down, {}, {keys::W, keys::D, keys::S}),
      up(1, PadButton::dpad_up, {keys::D, keys::S}), up(1, PadButton::dpad_down, {keys::D}),
      up(1, PadButton::dpad_right)}},
    {"left_stick_threshold_and_gap",
     {connect(1), axis(1, PadAxis::left_x, -16383, {}),
      axis(1, PadAxis::left_x, -16384, {}, {keys::A}),
      axis(1, PadAxis::left_x, -8192, {}, {keys::A}), axis(1, PadAxis::left_x, -8191, {}),
      // Back out, but not yet past the threshold: still let go.
      axis(1, PadAxis::left_x, -16000, {}), axis(1, PadAxis::left_x, 16384, {}, {keys::D}),
      // Straight across without passing the middle.
      axis(1, PadAxis::left_x, -32768, {}, {keys::A}), axis(1, PadAxis::left_x, 0, {})}},
    {"left_stick_vertical_and_diagonal",
     {connect(1), axis(1, PadAxis::left_y, -20000, {}, {keys::W}),
      axis(1, PadAxis::left_y, 20000, {}, {keys::S}),
      axis(1, PadAxis::left_x, 23170, {}, {keys::S, keys::D}),
      axis(1, PadAxis::left_y, -23170, {}, {keys::W, keys::D}),
      axis(1, PadAxis::left_x, 8191, {}, {keys::W}), axis(1, PadAxis::left_y, 0, {})}},
    {"dpad_and_stick_together",
     {connect(1), down(1, PadButton::dpad_up, {}, {keys::W}),
      axis(1, PadAxis::left_y, -30000, {}, {keys::W}),
      up(1, PadButton::dpad_up, {keys::W}),  // the stick still holds it
      down(1, PadButton::dpad_left, {}, {keys::W, keys::A}),
      axis(1, PadAxis::left_y, 0, {}, {keys::A}), up(1, PadButton::dpad_left)}},
    {"right_stick_turns_once_per_push",
     {connect(1), axis(1, PadAxis::right_x, 16383, {}),
      axis(1, PadAxis::right_x, 16384, {keys::RIGHT}), axis(1, PadAxis::right_x, 32767, {}),
      axis(1, PadAxis::right_x, 8192, {}), axis(1, PadAxis::right_x, 20000, {}),
      axis(1, PadAxis::right_x, 8191, {}), axis(1, PadAxis::right_x, 16384, {keys::RIGHT}),
      axis(1, PadAxis::right_x, 0, {}), axis(1, PadAxis::right_y, -16384, {keys::UP}),
      // Flicked through the middle in one report.
      axis(1, PadAxis::right_y, 32767, {keys::DOWN}), axis(1, PadAxis::right_y, 0, {}),
      axis(1, PadAxis::right_x, -32768, {keys::LEFT})}},
    {"right_stick_keeps_its_direction_round_a_diagonal",
     {connect(1), axis(1, PadAxis::right_x, 20000, {keys::RIGHT}),
      // Up now leads, but right is still pushed: no new direction yet.
      axis(1, PadAxis::right_y, -30000, {}), axis(1, PadAxis::right_x, 9000, {}),
      axis(1, PadAxis::right_x, 8000, {keys::UP}), axis(1, PadAxis::right_x, 31000, {}),
      axis(1, PadAxis::right_y, -8191, {keys::RIGHT})}},
    {"right_stick_never_holds_keys",
     {connect(1), axis(1, PadAxis::right_x, -32768, {keys::LEFT}),
      axis(1, PadAxis::right_y, 32767, {})}},
    {"right_trigger_fires_once_per_pull",
     {connect(1), axis(1, PadAxis::right_trigger, 16383, {}),
      axis(1, PadAxis::right_trigger, 16384, {keys::SPACE}),
      axis(1, PadAxis::right_trigger, 8192, {}), axis(1, PadAxis::right_trigger, 32767, {}),
      axis(1, PadAxis::right_trigger, 8191, {}),
      axis(1, PadAxis::right_trigger, 20000, {keys::SPACE}),
      axis(1, PadAxis::left_trigger, 32767, {})}},
    {"two_controllers_both_work",
     {connect(1), connect(2), down(1, PadButton::dpad_left, {}, {keys::A}),
      down(2, PadButton::dpad_right, {}, {keys::A, keys::D}),
      // Pad 1's A held does not hold back pad 2's.
      down(1, PadButton::a, A_KEYS, {keys::A, keys::D}), down(2, PadButton::a, A_KEYS, {keys::A, keys::D}),
      axis(2, PadAxis::left_x, -20000, {}, {keys::A, keys::D}),
      up(1, PadButton::dpad_left, {keys::A, keys::D}), up(2, PadButton::dpad_right, {keys::A}),
      // The same direction from both: one key, released only when both let go.
      down(1, PadButton::dpad_left, {}, {keys::A}), axis(2, PadAxis::left_x, 0, {}, {keys::A}),
      up(1, PadButton::dpad_left),
      axis(1, PadAxis::right_x, 20000, {keys::RIGHT}),
      axis(2, PadAxis::right_x, 20000, {keys::RIGHT})}},
    {"disconnect_releases_what_it_held",
     {connect(1), connect(2), down(1, PadButton::dpad_up, {}, {keys::W}),
      axis(1, PadAxis::left_x, -20000, {}, {keys::W, keys::A}),
      down(2, PadButton::dpad_down, {}, {keys::W, keys::A, keys::S}),
      disconnect(1, {keys::S}),
      // Its late release changes nothing; connected again it starts afresh.
      up(1, PadButton::dpad_up, {keys::S}), connect(1, {keys::S}),
      down(1, PadButton::a, A_KEYS, {keys::S}), disconnect(2), disconnect(1)}},
    {"focus_loss_releases_until_let_go",
     {connect(1), down(1, PadButton::dpad_up, {}, {keys::W}),
      axis(1, PadAxis::left_x, 25000, {}, {keys::W, keys::D}),
      axis(1, PadAxis::right_y, -25000, {keys::UP}, {keys::W, keys::D}),
      axis(1, PadAxis::right_trigger, 30000, {keys::SPACE}, {keys::W, keys::D}),
      down(1, PadButton::a, A_KEYS, {keys::W, keys::D}), focus_lost(),
      // Still pushed: nothing comes back until it is let go and pushed again.
      axis(1, PadAxis::left_x, 30000, {}), axis(1, PadAxis::right_y, -30000, {}),
      axis(1, PadAxis::right_x, 30000, {}), axis(1, PadAxis::right_trigger, 32767, {}),
      axis(1, PadAxis::left_x, 5000, {}), axis(1, PadAxis::left_x, 20000, {}, {keys::D}),
      up(1, PadButton::dpad_up, {keys::D}), down(1, PadButton::dpad_up, {}, {keys::D, keys::W}),
      axis(1, PadAxis::right_y, 0, {keys::RIGHT}, {keys::D, keys::W}),
      axis(1, PadAxis::right_trigger, 0, {}, {keys::D, keys::W}),
      axis(1, PadAxis::right_trigger, 20000, {keys::SPACE}, {keys::D, keys::W}),
      up(1, PadButton::a, {keys::D, keys::W}), down(1, PadButton::a, A_KEYS, {keys::D, keys::W})}},
    {"focus_loss_without_controllers", {focus_lost(), connect(3), focus_lost()}},
};

std::vector<KeyCode> sorted(std::vector<KeyCode> keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
}

class PadMappingTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadMappingTest, GivesKeyDownsAndHeldKeys) {
    Gamepads pads{game::pad_mapping()};
    int index = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        std::vector<Event> out;
        if (step.focus_lost) {
            pads.release_all();
        } else {
            pads.handle(step.event, out);
        }
        std::vector<Event> expected;
        for (KeyCode key : step.pressed) expected.push_back({Event::Kind::key_down, key});
        EXPECT_EQ(out, expected);
        std::vector<KeyCode> held;
        pads.add_held(held);
        EXPECT_EQ(sorted(held), sorted(step.held));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PadMappingTest, ::testing::ValuesIn(PAD_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PadHeldKeys, AddsOnlyWhatTheKeyboardDoesNotHoldAlready) {
    Gamepads pads{game::pad_mapping()};
    std::vector<Event> out;
    pads.handle({PadEvent::Kind::button_down, 7, PadButton::dpad_up}, out);
    pads.handle({PadEvent::Kind::button_down, 7, PadButton::dpad_left}, out);
    std::vector<KeyCode> held = {keys::W, keys::SPACE};
    pads.add_held(held);
    EXPECT_EQ(held, (std::vector<KeyCode>{keys::W, keys::SPACE, keys::A}));
}

// ---------------------------------------------------------------------------
// Each button's keys through the game's dispatch: every button acts as its
// row says in every state and nowhere else.

using game::GameState;
using game::shop_state;
using support::Driver;
using support::key_down;
using support::Obs;
using support::STATES;
// What a press leaves, as the key table has it.
using support::same;
using support::started;
using support::fired;
using support::bought;
using support::amulet_used;
using support::ended;
using support::back_to_select;

struct ButtonRow {
    const char* name;
    PadButton button;
    // After one press, from level select, playing, shop open, game over.
    support::ByState expected;
};
void PrintTo(const ButtonRow& row, std::ostream* out) { *out << row.name; }

const ButtonRow BUTTON_ROWS[] = {
    // Level 1 starts with no bullet: the Space came before the 1.
    {"A", PadButton::a, {started(1), fired(), bought(), same(GameState::game_over)}},
    {"B", PadButton::b, {started(2), same(GameState::playing), same(GameState::shop_open), same(GameState::game_over)}},
    {"X", PadButton::x, {started(3), same(GameState::playing), same(GameState::shop_open), same(GameState::game_over)}},
    {"Y", PadButton::y, {same(GameState::level_select), amulet_used(), same(GameState::shop_open), same(GameState::game_over)}},
    {"RightShoulder", PadButton::right_shoulder, {same(GameState::level_select), fired(), same(GameState::shop_open), same(GameState::game_over)}},
    {"Start", PadButton::start, {same(GameState::level_select), same(GameState::shop_open), same(GameState::playing), same(GameState::game_over)}},
    {"Back", PadButton::back, {same(GameState::level_select), same(GameState::playing), same(GameState::shop_open), back_to_select()}},
    {"Guide", PadButton::guide, {ended(GameState::level_select), ended(GameState::playing), ended(GameState::shop_open), ended(GameState::game_over)}},
    {"LeftShoulder", PadButton::left_shoulder, {same(GameState::level_select), same(GameState::playing), same(GameState::shop_open), same(GameState::game_over)}},
};

class PadButtonInStateTest : public ::testing::TestWithParam<std::tuple<ButtonRow, int>> {};

TEST_P(PadButtonInStateTest, ActsAsItsRowSays) {
    const auto& [row, state_index] = GetParam();
    Driver d;
    ASSERT_EQ(support::enter(d, STATES[state_index]), STATES[state_index]);
    Gamepads pads{game::pad_mapping()};
    std::vector<Event> events;
    pads.handle({PadEvent::Kind::connected, 1}, events);
    pads.handle({PadEvent::Kind::button_down, 1, row.button}, events);
    const GameState drawn = d.frame(support::TEST_FRAME_TIME, {}, events);
    EXPECT_EQ(support::observe(d, drawn), row.expected[state_index]);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PadButtonInStateTest,
    ::testing::Combine(::testing::ValuesIn(BUTTON_ROWS), ::testing::Range(0, support::STATE_COUNT)),
    [](const auto& info) {
        return support::in_state(std::get<0>(info.param).name, std::get<1>(info.param));
    });

// ---------------------------------------------------------------------------
// Through the real layer: SDL's virtual controller, plugged in, pressed and
// unplugged, and frames fed as the game feeds them (keys sampled, then the
// queue read), so a press shows in the frame that reads it and a held
// direction moves the ship from the frame after.

class PadPlay : public ::testing::Test {
protected:
    void SetUp() override {
        platform::poll_events();  // what earlier cases left, their unplugging included
        pad.emplace();
        frame();
        ASSERT_TRUE(pad->opened());
    }

    GameState frame() {
        time += 16;
        std::vector<KeyCode> held = platform::sample_keys().held;
        events = platform::poll_events();
        return d.frame(time, std::move(held), events);
    }
    // Down for one frame, then up: the release is read with the next frame.
    GameState tap(PadButton button, platform::VirtualPad* on = nullptr) {
        platform::VirtualPad& p = on ? *on : *pad;
        p.set_button(button, true);
        const GameState state = frame();
        p.set_button(button, false);
        return state;
    }
    void start_level() {
        ASSERT_EQ(tap(PadButton::a), GameState::playing);
        ASSERT_EQ(d.game.current_level_num, 1);
        ASSERT_EQ(d.game.player_bullets_list.size(), 0u);
        frame();
    }
    int x() const { return d.game.game_player.x; }
    int y() const { return d.game.game_player.y; }

    Driver d;  // first: it brings up the layer
    std::optional<platform::VirtualPad> pad;
    std::uint64_t time = 1000;
    std::vector<Event> events;
};

TEST_F(PadPlay, ShipMovesSevenPixelsAFrameByDpadAndStick) {
    start_level();
    pad->set_button(PadButton::dpad_right, true);
    std::vector<int> xs;
    for (int i = 0; i < 3; ++i) xs.push_back((frame(), x()));
    // The D-pad and the stick together are one held D, not two.
    pad->set_axis(PadAxis::left_x, 32767);
    xs.push_back((frame(), x()));
    pad->set_button(PadButton::dpad_right, false);
    for (int i = 0; i < 2; ++i) xs.push_back((frame(), x()));
    pad->set_axis(PadAxis::left_x, 0);
    for (int i = 0; i < 2; ++i) xs.push_back((frame(), x()));
    EXPECT_EQ(xs, (std::vector<int>{375, 382, 389, 396, 403, 410, 417, 417}));
    EXPECT_EQ(y(), 285);
}

TEST_F(PadPlay, OneBulletPerPressOfEachFireControl) {
    start_level();
    std::vector<std::size_t> counts;
    const auto count = [&] { counts.push_back(d.game.player_bullets_list.size()); };
    pad->set_button(PadButton::a, true);
    for (int i = 0; i < 3; ++i) (frame(), count());  // held: still one
    pad->set_button(PadButton::a, false);
    (frame(), count());
    (tap(PadButton::a), count());
    (tap(PadButton::right_shoulder), count());
    pad->set_axis(PadAxis::right_trigger, 32767);
    for (int i = 0; i < 2; ++i) (frame(), count());
    pad->set_axis(PadAxis::right_trigger, -32768);
    (frame(), count());
    pad->set_axis(PadAxis::right_trigger, 32767);
    (frame(), count());
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 1, 1, 1, 2, 3, 4, 4, 4, 5}));
}

TEST_F(PadPlay, RightStickTurnsTheFireDirection) {
    start_level();
    pad->set_axis(PadAxis::right_x, -32768);
    frame();
    EXPECT_EQ(d.game.game_player.current_dir, game::Direction::left);
    pad->set_axis(PadAxis::right_x, 0);
    pad->set_axis(PadAxis::right_y, 32767);
    frame();
    EXPECT_EQ(d.game.game_player.current_dir, game::Direction::down);
    tap(PadButton::a);
    ASSERT_EQ(d.game.player_bullets_list.size(), 1u);
    EXPECT_EQ(d.game.player_bullets_list[0].dy, 1);
}

TEST_F(PadPlay, StartOpensTheShopWhereABuys) {
    start_level();
    d.game.score_num = 60;
    EXPECT_EQ(tap(PadButton::start), GameState::shop_open);
    frame();
    EXPECT_EQ(tap(PadButton::a), GameState::shop_open);
    EXPECT_EQ(d.game.score_num, 10);
    EXPECT_EQ(shop_state.amulet_num, 1);
    frame();
    EXPECT_EQ(tap(PadButton::start), GameState::playing);
}

TEST_F(PadPlay, BackReturnsFromGameOverAndGuideQuits) {
    start_level();
    d.game.enemies_list.push_back({380, 290.0, game::EnemyType::red, 2});
    frame();
    EXPECT_EQ(frame(), GameState::game_over);
    EXPECT_EQ(tap(PadButton::back), GameState::level_select);
    frame();
    tap(PadButton::guide);
    EXPECT_FALSE(d.game.running);
}

TEST_F(PadPlay, UnpluggedWhileHeldTheShipStopsAndANewOneWorks) {
    start_level();
    pad->set_button(PadButton::dpad_left, true);
    frame();
    frame();
    ASSERT_EQ(x(), 368);
    pad.reset();
    std::vector<int> xs;
    for (int i = 0; i < 3; ++i) xs.push_back((frame(), x()));
    EXPECT_EQ(xs, (std::vector<int>{361, 361, 361}));
    pad.emplace();
    frame();
    ASSERT_TRUE(pad->opened());
    tap(PadButton::a);
    EXPECT_EQ(d.game.player_bullets_list.size(), 1u);
}

TEST_F(PadPlay, TwoControllersPlayTogether) {
    platform::VirtualPad second;
    frame();
    ASSERT_TRUE(second.opened());
    start_level();
    pad->set_button(PadButton::dpad_right, true);
    second.set_axis(PadAxis::left_y, -32768);
    frame();
    frame();
    EXPECT_EQ(x(), 382);
    EXPECT_EQ(y(), 278);
    tap(PadButton::a, &second);
    EXPECT_EQ(d.game.player_bullets_list.size(), 1u);
}

TEST_F(PadPlay, FocusLossLetsGoOfHeldDirections) {
    start_level();
    pad->set_button(PadButton::dpad_right, true);
    frame();
    platform::inject_event(platform::InjectedEvent::focus_lost);
    // Losing the focus during play opens the shop, so the ship has not moved
    // from 375; P closes the shop again.
    ASSERT_EQ(frame(), GameState::shop_open);
    platform::inject_key_down(keys::P, false);
    ASSERT_EQ(frame(), GameState::playing);
    std::vector<int> xs;
    for (int i = 0; i < 3; ++i) xs.push_back((frame(), x()));
    EXPECT_EQ(xs, (std::vector<int>{375, 375, 375}));
    // Let go and pressed again, it holds once more.
    pad->set_button(PadButton::dpad_right, false);
    frame();
    pad->set_button(PadButton::dpad_right, true);
    frame();
    frame();
    EXPECT_EQ(x(), 382);
}

TEST_F(PadPlay, APressBeforeAKeyKeepsItsPlace) {
    pad->set_button(PadButton::a, true);
    platform::inject_key_down(keys::NUM_2, false);
    EXPECT_EQ(frame(), GameState::playing);
    EXPECT_EQ(events, (std::vector<Event>{key_down(keys::SPACE), key_down(keys::B),
                                          key_down(keys::NUM_1), key_down(keys::NUM_2)}));
    // The pad's 1 came first and started level 1, so the 2 chose nothing and
    // the Space, before either, fired nothing.
    EXPECT_EQ(d.game.current_level_num, 1);
    EXPECT_EQ(d.game.player_bullets_list.size(), 0u);
}

TEST_F(PadPlay, APressBetweenTwoKeysKeepsItsPlace) {
    start_level();
    d.game.score_num = 60;
    platform::inject_key_down(keys::P, false);
    pad->set_button(PadButton::a, true);
    platform::inject_key_down(keys::P, false);
    EXPECT_EQ(frame(), GameState::playing);
    EXPECT_EQ(events, (std::vector<Event>{key_down(keys::P), key_down(keys::SPACE),
                                          key_down(keys::B), key_down(keys::NUM_1),
                                          key_down(keys::P)}));
    // Inside the shop the Space fired nothing and the B bought an amulet.
    EXPECT_EQ(d.game.player_bullets_list.size(), 0u);
    EXPECT_EQ(shop_state.amulet_num, 1);
    EXPECT_EQ(d.game.score_num, 10);
}

TEST_F(PadPlay, KeyDownsJoinTheKeyboardsInArrivalOrder) {
    platform::inject_key_down(keys::NUM_2, false);
    pad->set_button(PadButton::a, true);
    EXPECT_EQ(frame(), GameState::playing);
    EXPECT_EQ(events, (std::vector<Event>{key_down(keys::NUM_2), key_down(keys::SPACE),
                                          key_down(keys::B), key_down(keys::NUM_1)}));
    // The 2 came first, so the controller's Space fires into level 2.
    EXPECT_EQ(d.game.current_level_num, 2);
    EXPECT_EQ(d.game.player_bullets_list.size(), 1u);
}

}  // namespace

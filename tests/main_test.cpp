// SPDX-License-Identifier: MIT
// The game loop as whole frames: the key dispatch in every state, the order
// of events within a frame, Escape and quit, the first frame, the level start
// and the frozen field while the shop is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/hooks/hooks.hpp"
#include "support/dispatch.hpp"
#include "support/headless.hpp"
#include "support/pixels.hpp"

namespace {

using game::Direction;
using game::GameState;
using game::shop_state;
using platform::Event;
using platform::KeyCode;
using support::back_to_select;
using support::bought;
using support::Driver;
using support::ended;
using support::fired;
using support::Obs;
using support::same;
using support::started;
using support::STATES;
using support::TEST_FRAME_TIME;
using support::turned;
using support::amulet_used;
using support::key_down;
using support::BLACK;
using support::GREEN;
using support::RED;
using support::WHITE;
using game::EnemyType;
namespace keys = platform::keys;

// The times of support::play_into's frames that start the level and set up
// the shop or the last hit.
constexpr std::uint64_t LEVEL_START_TIME = 1016;
constexpr std::uint64_t SETUP_DONE_TIME = 1032;

struct KeyRow {
    const char* name;
    KeyCode key;
    // Expected after the key, from level select, playing, shop open, game over.
    support::ByState expected;
};

const KeyRow KEY_ROWS[] = {
    {"Num1", keys::NUM_1, {started(1), same(GameState::playing), same(GameState::shop_open), same(GameState::game_over)}},
    {"Num2", keys::NUM_2, {started(2), same(GameState::playing), same(GameState::shop_open), same(GameState::game_over)}},
    {"Num3", keys::NUM_3, {started(3), same(GameState::playing), same(GameState::shop_open), same(GameState::game_over)}},
    {"R", keys::R, {same(GameState::level_select), same(GameState::playing), same(GameState::shop_open), back_to_select()}},
    {"P", keys::P, {same(GameState::level_select), same(GameState::shop_open), same(GameState::playing), same(GameState::game_over)}},
    {"B", keys::B, {same(GameState::level_select), same(GameState::playing), bought(), same(GameState::game_over)}},
    {"X", keys::X, {same(GameState::level_select), amulet_used(), same(GameState::shop_open), same(GameState::game_over)}},
    {"Space", keys::SPACE, {same(GameState::level_select), fired(), same(GameState::shop_open), same(GameState::game_over)}},
    {"Up", keys::UP, {same(GameState::level_select), turned(Direction::up), same(GameState::shop_open), same(GameState::game_over)}},
    {"Down", keys::DOWN, {same(GameState::level_select), turned(Direction::down), same(GameState::shop_open), same(GameState::game_over)}},
    {"Left", keys::LEFT, {same(GameState::level_select), turned(Direction::left), same(GameState::shop_open), same(GameState::game_over)}},
    {"Right", keys::RIGHT, {same(GameState::level_select), turned(Direction::right), same(GameState::shop_open), same(GameState::game_over)}},
    {"Escape", keys::ESCAPE, {ended(GameState::level_select), ended(GameState::playing), ended(GameState::shop_open), ended(GameState::game_over)}},
    {"Keypad1", keys::KEYPAD_1, {same(GameState::level_select), same(GameState::playing), same(GameState::shop_open), same(GameState::game_over)}},
    {"Q", 'q', {same(GameState::level_select), same(GameState::playing), same(GameState::shop_open), same(GameState::game_over)}},
};

void PrintTo(const KeyRow& row, std::ostream* out) { *out << row.name; }

class KeyInStateTest : public ::testing::TestWithParam<std::tuple<KeyRow, int>> {};

TEST_P(KeyInStateTest, DispatchesAsTheStateTableSays) {
    const auto& [row, state_index] = GetParam();
    Driver driver;
    ASSERT_EQ(enter(driver, STATES[state_index]), STATES[state_index]);
    const GameState drawn = driver.frame(TEST_FRAME_TIME, {}, {key_down(row.key)});
    EXPECT_EQ(observe(driver, drawn), row.expected[state_index]);
    EXPECT_EQ(game::current_state(driver.game), drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyInStateTest, ::testing::Combine(::testing::ValuesIn(KEY_ROWS), ::testing::Range(0, support::STATE_COUNT)),
    [](const auto& info) {
        return support::in_state(std::get<0>(info.param).name, std::get<1>(info.param));
    });

// A failing case names its input: events and frames print as their keys.
TEST(Printers, ShowEventsFramesAndRowsByTheirKeys) {
    EXPECT_EQ(::testing::PrintToString(key_down(keys::SPACE)), "Space");
    EXPECT_EQ(::testing::PrintToString(support::quit_event()), "quit");
    const game::FrameInput input{1048,
                                 {{keys::W, keys::UP}},
                                 {key_down(keys::NUM_1), support::quit_event()}};
    EXPECT_EQ(::testing::PrintToString(input), "{t 1048, held [W, Up], events [1, quit]}");
    EXPECT_EQ(::testing::PrintToString(game::action_row(game::Action::buy)), "buy (B)");
    EXPECT_EQ(::testing::PrintToString(KEY_ROWS[0]), "Num1");
}

// A new action of the game's table cannot go without its row above.
TEST(KeyTable, HasARowForEveryActionOfAKeyDown) {
    for (const game::ActionRow& action : game::ACTIONS) {
        if (action.kind == game::ActionKind::move) continue;
        const bool listed = std::any_of(std::begin(KEY_ROWS), std::end(KEY_ROWS),
                                        [&](const KeyRow& row) { return row.key == action.key; });
        EXPECT_TRUE(listed) << action.name;
    }
}

// ---------------------------------------------------------------------------
// Several events in one frame act in arrival order, each on the state the
// ones before it left.

struct OrderCase {
    const char* name;
    GameState from;
    std::vector<KeyCode> held;
    std::vector<KeyCode> pressed;
    Obs expected;
    std::vector<game::PlayerBullet> bullets;
};

Obs with_bullet(Obs o) {
    o.bullets = 1;
    return o;
}

const OrderCase ORDER_CASES[] = {
    // Straight from the game-over screen into level 2: no level-select frame.
    {"R_then_2", GameState::game_over, {}, {keys::R, keys::NUM_2}, started(2), {}},
    // The level has started when 1 arrives, so the later 2 is ignored.
    {"2_then_1", GameState::level_select, {}, {keys::NUM_2, keys::NUM_1}, started(2), {}},
    // Fired from the centre (375, 285) before the frame's move by W; moved once.
    {"1_then_Space", GameState::level_select, {keys::W}, {keys::NUM_1, keys::SPACE},
     with_bullet(started(1)), {{398, 268, 0, -1}}},
    // Fired, then the shop freezes the bullet at its spawn point.
    {"Space_then_P", GameState::playing, {}, {keys::SPACE, keys::P},
     with_bullet(same(GameState::shop_open)), {{398, 308, 0, 1}}},
    {"P_then_Space", GameState::playing, {}, {keys::P, keys::SPACE}, same(GameState::shop_open), {}},
    {"P_then_P", GameState::playing, {}, {keys::P, keys::P}, same(GameState::playing), {}},
    {"P_B_P", GameState::playing, {}, {keys::P, keys::B, keys::P},
     [] { Obs o = bought(); o.state = GameState::playing; return o; }(), {}},
    {"Left_then_Space", GameState::playing, {}, {keys::LEFT, keys::SPACE},
     [] { Obs o = turned(Direction::left); o.bullets = 1; return o; }(), {{363, 293, -1, 0}}},
};

class EventOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(EventOrderTest, EachEventSeesTheStateTheEarlierOnesLeft) {
    const OrderCase& c = GetParam();
    Driver driver;
    EXPECT_EQ(enter(driver, c.from), c.from);
    std::vector<Event> events;
    for (KeyCode key : c.pressed) events.push_back(key_down(key));
    platform::KeySnapshot held{c.held};
    game::FrameInput input{TEST_FRAME_TIME, held, events};
    driver.clock.set(TEST_FRAME_TIME);
    game::Services services{driver.screen, support::fonts(), driver.random, driver.clock};
    const GameState drawn = game::run_frame(driver.game, input, services);
    EXPECT_EQ(observe(driver, drawn), c.expected);
    EXPECT_EQ(driver.game.player_bullets_list, c.bullets);
}

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Table, EventOrderTest, ::testing::ValuesIn(ORDER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Escape and quit end the loop only after the frame: the later events are
// still handled and the state they leave is drawn exactly as without Escape.

struct EndCase {
    const char* name;
    GameState from;
    bool window_closed;  // a quit event instead of Escape
    KeyCode later;
};

const EndCase END_CASES[] = {
    {"Escape_in_level_select", GameState::level_select, false, keys::NUM_1},
    {"Escape_in_playing", GameState::playing, false, keys::SPACE},
    {"Escape_in_shop", GameState::shop_open, false, keys::B},
    {"Escape_in_game_over", GameState::game_over, false, keys::R},
    {"quit_in_level_select", GameState::level_select, true, keys::NUM_3},
    {"quit_in_playing", GameState::playing, true, keys::RIGHT},
    {"quit_in_shop", GameState::shop_open, true, keys::P},
    {"quit_in_game_over", GameState::game_over, true, keys::R},
};

struct Played {
    Obs obs;
    std::vector<platform::Color> pixels;
};

// One driver at a time: the shop state is the process's own, shared by all.
Played play_last_frame(const EndCase& c, bool stop_first) {
    Driver driver;
    EXPECT_EQ(enter(driver, c.from), c.from);
    std::vector<Event> events;
    if (stop_first) events.push_back(c.window_closed ? support::quit_event() : key_down(keys::ESCAPE));
    events.push_back(key_down(c.later));
    const GameState drawn = driver.frame(TEST_FRAME_TIME, {}, events);
    EXPECT_FALSE(support::all_black(driver.screen));
    return {observe(driver, drawn), support::all_pixels(driver.screen)};
}

class EndOfLoopTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndOfLoopTest, FinishesTheFrameThenStops) {
    const EndCase& c = GetParam();
    const Played twin = play_last_frame(c, false);
    const Played ending = play_last_frame(c, true);
    EXPECT_TRUE(twin.obs.running);
    EXPECT_FALSE(ending.obs.running);
    EXPECT_NE(twin.obs, same(c.from)) << "the later key should have acted";
    Obs expected = twin.obs;
    expected.running = false;
    EXPECT_EQ(ending.obs, expected);
    EXPECT_TRUE(ending.pixels == twin.pixels);
}

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Table, EndOfLoopTest, ::testing::ValuesIn(END_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Start-up and the level start.

TEST(FirstFrame, IsALevelSelectFrame) {
    Driver driver;
    EXPECT_EQ(driver.game.current_level_num, 0);
    EXPECT_FALSE(driver.game.game_active_flag);
    EXPECT_TRUE(driver.game.running);
    EXPECT_EQ(driver.frame(500), GameState::level_select);

    platform::Frame reference = platform::Frame::offscreen(game::SCREEN_W, game::SCREEN_H);
    reference.clear();
    game::draw_level_select(reference, support::fonts().title_font, support::fonts().small_font);
    int differing = 0;
    for (int y = 0; y < game::SCREEN_H; ++y) {
        for (int x = 0; x < game::SCREEN_W; ++x) differing += !(driver.pixel(x, y) == platform::pixel(reference, x, y));
    }
    EXPECT_EQ(differing, 0);
    EXPECT_FALSE(support::all_black(driver.screen));
}

struct LevelStartCase {
    KeyCode key;
    int level;
    std::uint64_t spawn_interval;
};

void PrintTo(const LevelStartCase& c, std::ostream* out) { *out << "level " << c.level; }

class LevelStartTest : public ::testing::TestWithParam<LevelStartCase> {};

// Long after start-up, so timers left at 0 would spawn at once.
TEST_P(LevelStartTest, ItsFrameIsAlreadyAPlayingFrame) {
    const LevelStartCase& c = GetParam();
    constexpr std::uint64_t start = 50'000;
    Driver driver;
    driver.frame(500);
    EXPECT_EQ(driver.frame(start, {keys::D, keys::S}, {key_down(c.key)}), GameState::playing);
    EXPECT_EQ(driver.game.current_level_num, c.level);
    EXPECT_EQ(driver.game.enemy_spawn_timer_num, start);
    EXPECT_EQ(driver.game.enemy_shoot_timer_num, start);
    EXPECT_TRUE(driver.game.enemies_list.empty());
    // Reset to the centre, then moved by the keys sampled for this frame.
    EXPECT_EQ(driver.game.game_player.x, 375 + 7);
    EXPECT_EQ(driver.game.game_player.y, 285 + 7);
    EXPECT_EQ(driver.pixel(382, 292), WHITE);
    EXPECT_EQ(driver.pixel(381, 292), BLACK);

    // The first enemy comes once more than the level's interval has passed.
    driver.frame(start + c.spawn_interval);
    EXPECT_TRUE(driver.game.enemies_list.empty());
    driver.frame(start + c.spawn_interval + 1);
    EXPECT_EQ(driver.game.enemies_list.size(), 1u);
    EXPECT_EQ(driver.game.enemy_spawn_timer_num, start + c.spawn_interval + 1);
}

INSTANTIATE_TEST_SUITE_P(Table, LevelStartTest,
                         ::testing::Values(LevelStartCase{keys::NUM_1, 1, 1200},
                                           LevelStartCase{keys::NUM_2, 2, 1000},
                                           LevelStartCase{keys::NUM_3, 3, 800}),
                         [](const auto& info) { return "level" + std::to_string(info.param.level); });

TEST(LevelStart, KeepsTheTimeOfTheLastHit) {
    Driver driver;
    EXPECT_EQ(enter(driver, GameState::game_over), GameState::game_over);
    ASSERT_EQ(driver.game.hit_happened, SETUP_DONE_TIME);
    // Leftovers of the game that ended, and a moved ship, all cleared at the start.
    driver.game.player_bullets_list.push_back({10, 10, 1, 0});
    driver.game.enemy_bullets_list.push_back({20.0, 20.0, game::EnemyType::blue});
    driver.game.game_player.x = 4;
    EXPECT_EQ(driver.frame(TEST_FRAME_TIME, {}, {key_down(keys::R), key_down(keys::NUM_1)}),
              GameState::playing);
    EXPECT_EQ(driver.game.hit_happened, SETUP_DONE_TIME);
    EXPECT_TRUE(driver.game.running);
    EXPECT_TRUE(driver.game.enemies_list.empty());
    EXPECT_TRUE(driver.game.enemy_bullets_list.empty());
    EXPECT_TRUE(driver.game.player_bullets_list.empty());
    EXPECT_EQ(driver.game.game_player.x, 375);
    EXPECT_EQ(driver.game.game_player.current_dir, Direction::up);
}

// ---------------------------------------------------------------------------
// The shop stops the field but not the clock.

TEST(ShopOpen, FreezesTheFieldWhileTheTimersRunOn) {
    Driver driver;
    EXPECT_EQ(enter(driver, GameState::playing), GameState::playing);
    driver.game.player_bullets_list.push_back({200, 300, 0, -1});
    driver.game.enemy_bullets_list.push_back({600.0, 100.0, game::EnemyType::blue});
    driver.game.enemies_list.push_back({60, 50.0, game::EnemyType::white, 1});
    const game::Game before = driver.game;

    ASSERT_EQ(driver.frame(TEST_FRAME_TIME, {}, {key_down(keys::P)}), GameState::shop_open);
    for (const std::uint64_t t : {1500u, 2000u, 2299u}) {
        ASSERT_EQ(driver.frame(t, {keys::W, keys::D}, {key_down(keys::SPACE), key_down(keys::LEFT)}),
                  GameState::shop_open);
        EXPECT_EQ(driver.game.player_bullets_list, before.player_bullets_list) << t;
        EXPECT_EQ(driver.game.enemy_bullets_list, before.enemy_bullets_list) << t;
        EXPECT_EQ(driver.game.enemies_list, before.enemies_list) << t;
        EXPECT_EQ(driver.game.game_player.x, before.game_player.x) << t;
        EXPECT_EQ(driver.game.game_player.y, before.game_player.y) << t;
        EXPECT_EQ(driver.game.game_player.current_dir, before.game_player.current_dir) << t;
        EXPECT_EQ(driver.game.enemy_spawn_timer_num, LEVEL_START_TIME) << t;
        EXPECT_EQ(driver.game.enemy_shoot_timer_num, LEVEL_START_TIME) << t;
        // Neither the enemy nor the ship is drawn: the shop overlay alone, on black.
        EXPECT_EQ(driver.pixel(70, 60), BLACK) << t;
        EXPECT_EQ(driver.pixel(602, 105), BLACK) << t;
    }

    // Closing at 2300: 1284 ms since the level start, past the interval of
    // 1200 for spawning and 1000 for a white enemy's fire.
    ASSERT_EQ(driver.frame(2300, {}, {key_down(keys::P)}), GameState::playing);
    EXPECT_EQ(driver.game.enemy_spawn_timer_num, 2300u);
    EXPECT_EQ(driver.game.enemy_shoot_timer_num, 2300u);
    ASSERT_EQ(driver.game.enemies_list.size(), 2u);
    EXPECT_DOUBLE_EQ(driver.game.enemies_list[0].y, 51.5);
    ASSERT_EQ(driver.game.player_bullets_list.size(), 1u);
    EXPECT_EQ(driver.game.player_bullets_list[0], (game::PlayerBullet{200, 290, 0, -1}));
    ASSERT_EQ(driver.game.enemy_bullets_list.size(), 2u);
    EXPECT_DOUBLE_EQ(driver.game.enemy_bullets_list[0].y, 108.0);
    EXPECT_EQ(driver.pixel(70, 60), WHITE);
}

// ---------------------------------------------------------------------------
// The steps of a Playing frame in their order: the ship moves, an enemy may
// spawn, one may fire, the player bullets move, then the enemy bullets, then
// the enemy pass with its hits and contacts, then the hit is handled. Each
// case sets a step up one frame short of its effect and expects the effect in
// that very frame, which a step taken out of its place would delay or lose.

struct StepCase {
    const char* name;
    std::uint64_t seed;  // of the random source; seed 18 spawns first a white at x 213
    std::function<void(game::Game&)> arrange;  // on the frame after a level start at 1000
    std::uint64_t time;
    std::vector<KeyCode> held;
    std::function<void(const Driver&)> expect;
    friend void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }
};

const StepCase STEP_CASES[] = {
    // The ship moves first: the contact test sees it one step to the right,
    // where it meets a pink it did not touch before (its right edge at 425).
    {"ship_moves_before_the_contact_test", 1,
     [](game::Game& state) { state.enemies_list = {{430, 285.0, EnemyType::pink, 1}}; }, 1016,
     {keys::D},
     [](const Driver& driver) {
         EXPECT_EQ(driver.game.game_player.x, 382);
         EXPECT_FALSE(driver.game.game_active_flag) << "the contact should end the game now";
         EXPECT_EQ(shop_state.hp_num, 0);
     }},
    // Spawning comes before fire and before the enemy pass: the new white
    // fires at once from its spawn place (its shot starts at y 0 and is moved
    // by 12), and it is itself moved by its fall step of 1.5 and drawn.
    {"a_spawned_enemy_fires_and_falls_in_its_frame", 18, [](game::Game&) {}, 2201, {},
     [](const Driver& driver) {
         EXPECT_EQ(driver.game.enemies_list,
                   (std::vector<game::Enemy>{{213, -28.5, EnemyType::white, 1}}));
         EXPECT_EQ(driver.game.enemy_bullets_list,
                   (std::vector<game::EnemyBullet>{{231.0, 12.0, EnemyType::white}}));
         EXPECT_EQ(driver.game.enemy_spawn_timer_num, 2201u);
         EXPECT_EQ(driver.game.enemy_shoot_timer_num, 2201u);
         EXPECT_EQ(driver.pixel(213, 0), WHITE);
         EXPECT_EQ(driver.pixel(231, 12), GREEN);
     }},
    // Fire comes before the enemy pass: the shot leaves the white where it
    // was (y 50, so the shot starts at 80), before it falls to 51.5.
    {"an_enemy_fires_from_where_it_was", 1,
     [](game::Game& state) { state.enemies_list = {{100, 50.0, EnemyType::white, 1}}; }, 2001, {},
     [](const Driver& driver) {
         ASSERT_EQ(driver.game.enemies_list.size(), 1u);
         EXPECT_DOUBLE_EQ(driver.game.enemies_list[0].y, 51.5);
         EXPECT_EQ(driver.game.enemy_bullets_list,
                   (std::vector<game::EnemyBullet>{{118.0, 92.0, EnemyType::white}}));
     }},
    // The player bullets move before the enemy pass: a bullet one step below
    // a blue hits it in this frame, and the score counts it at once.
    {"a_bullet_one_step_short_kills_in_this_frame", 1,
     [](game::Game& state) {
         state.enemies_list = {{100, 199.0, EnemyType::blue, 1}};
         state.player_bullets_list = {{110, 239, 0, -1}};
         state.score_num = 30;
     },
     1016, {},
     [](const Driver& driver) {
         EXPECT_TRUE(driver.game.enemies_list.empty());
         EXPECT_TRUE(driver.game.player_bullets_list.empty());
         EXPECT_EQ(driver.game.score_num, 50);
     }},
    // The enemy bullets move before the shot contact test: a white shot one
    // step above the ship (its bottom at 280, the ship's top at 285) meets it.
    {"an_enemy_shot_one_step_short_hits_in_this_frame", 1,
     [](game::Game& state) { state.enemy_bullets_list = {{390.0, 265.0, EnemyType::white}}; },
     1016, {},
     [](const Driver& driver) {
         EXPECT_FALSE(driver.game.game_active_flag) << "the contact should end the game now";
         EXPECT_EQ(shop_state.hp_num, 0);
         EXPECT_EQ(driver.game.hit_happened, 1016u);
     }},
    // A contact that leaves hit points is handled in its frame: one hit point
    // less, the field emptied, the notice shown. The frame still shows the
    // field as the passes drew it, with the ship on top of the shot.
    {"a_hit_is_handled_and_drawn_in_its_frame", 1,
     [](game::Game& state) {
         shop_state.hp_num = 2;
         state.enemy_bullets_list = {{400.0, 280.0, EnemyType::blue}};
         state.enemies_list = {{600, 100.0, EnemyType::red, 2}};
     },
     1016, {},
     [](const Driver& driver) {
         EXPECT_TRUE(driver.game.game_active_flag);
         EXPECT_EQ(shop_state.hp_num, 1);
         EXPECT_EQ(driver.game.hit_happened, 1016u);
         EXPECT_TRUE(driver.game.enemies_list.empty());
         EXPECT_TRUE(driver.game.enemy_bullets_list.empty());
         EXPECT_EQ(driver.pixel(600, 101), RED) << "the field as drawn before the emptying";
         EXPECT_TRUE(support::all_of(driver.screen, WHITE, 375, 285, 425, 315))
             << "the ship over the shot";
         EXPECT_GT(support::ink_in(driver.screen, 0, 0, 800, 40, support::reddish).count, 0)
             << "the hit notice";
     }},
};

class StepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepTest, EachStepActsInItsOwnFrame) {
    const StepCase& c = GetParam();
    Driver driver(c.seed);
    ASSERT_EQ(driver.frame(1000, {}, {key_down(keys::NUM_1)}), GameState::playing);
    c.arrange(driver.game);
    EXPECT_EQ(driver.frame(c.time, c.held), GameState::playing);
    c.expect(driver);
}

INSTANTIATE_TEST_SUITE_P(Table, StepTest, ::testing::ValuesIn(STEP_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// SPDX-License-Identifier: MIT
// The player ship: movement up to the edges and a little past them, opposite
// keys, the fire direction, where a bullet appears and where it is first seen,
// and the ship's box on the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/bullet.hpp"
#include "game/player.hpp"
#include "platform/hooks/hooks.hpp"
#include "support/headless.hpp"
#include "support/pixels.hpp"

namespace {

using game::Direction;
using game::Player;
using game::PlayerBullet;
using support::cleared_frame;
using platform::KeyCode;
using platform::KeySnapshot;
namespace keys = platform::keys;

using support::BLACK;
using support::WHITE;

// ---------------------------------------------------------------------------
// Holding one key from the start position.

struct EdgeCase {
    const char* name;
    KeyCode key;
    bool horizontal;
    int step;      // -7 or +7
    int extreme;   // where the ship ends up and stays
    int frames;    // frames of the held key to get there
};

const EdgeCase EDGE_CASES[] = {
    {"left_A", keys::A, true, -7, -3, 54},
    {"right_D", keys::D, true, 7, 753, 54},
    {"top_W", keys::W, false, -7, -2, 41},
    {"bottom_S", keys::S, false, 7, 572, 41},
};

class EdgeTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeTest, FullStepsUntilPastTheEdgeThenHolds) {
    const EdgeCase& c = GetParam();
    Player player;
    const KeySnapshot held{{c.key}};
    const int start = c.horizontal ? 375 : 285;
    for (int frame = 1; frame <= c.frames + 30; ++frame) {
        player.move(held);
        const int moved = c.horizontal ? player.x : player.y;
        const int still = c.horizontal ? player.y : player.x;
        const int expected = frame < c.frames ? start + frame * c.step : c.extreme;
        ASSERT_EQ(moved, expected) << "frame " << frame;
        ASSERT_EQ(still, c.horizontal ? 285 : 375) << "frame " << frame;
    }
    // The extreme is reached exactly on the listed frame, by a full step.
    EXPECT_EQ(start + c.frames * c.step, c.extreme);
}

void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Table, EdgeTest, ::testing::ValuesIn(EDGE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Opposite keys together: each test sees the step before it.

struct OppositeCase {
    const char* name;
    int x, y;
    std::vector<KeyCode> held;
    int x1, y1;  // after one frame
    int x2, y2;  // after a second frame
};

const OppositeCase OPPOSITE_CASES[] = {
    {"WS_at_top", 375, -2, {keys::W, keys::S}, 375, 5, 375, 5},
    {"WS_at_bottom", 375, 572, {keys::W, keys::S}, 375, 572, 375, 572},
    {"AD_at_left", -3, 285, {keys::A, keys::D}, 4, 285, 4, 285},
    {"AD_at_right", 753, 285, {keys::A, keys::D}, 753, 285, 753, 285},
    {"WS_inside", 375, 285, {keys::W, keys::S}, 375, 285, 375, 285},
    {"AD_inside", 375, 285, {keys::A, keys::D}, 375, 285, 375, 285},
    {"all_four_inside", 375, 285, {keys::W, keys::A, keys::S, keys::D}, 375, 285, 375, 285},
    {"all_four_in_top_left", -3, -2, {keys::W, keys::A, keys::S, keys::D}, 4, 5, 4, 5},
    {"diagonal_full_steps", 375, 285, {keys::W, keys::D}, 382, 278, 389, 271},
    {"S_at_last_passing", 375, 565, {keys::S}, 375, 572, 375, 572},
    {"other_keys_ignored", 375, 285, {keys::UP, keys::SPACE, 'W'}, 375, 285, 375, 285},
};

class OppositeKeysTest : public ::testing::TestWithParam<OppositeCase> {};

TEST_P(OppositeKeysTest, StepsAsTheOrderedTestsGive) {
    const OppositeCase& c = GetParam();
    Player player;
    player.x = c.x;
    player.y = c.y;
    const KeySnapshot held{c.held};
    player.move(held);
    EXPECT_EQ(player.x, c.x1);
    EXPECT_EQ(player.y, c.y1);
    player.move(held);
    EXPECT_EQ(player.x, c.x2);
    EXPECT_EQ(player.y, c.y2);
}

void PrintTo(const OppositeCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Table, OppositeKeysTest, ::testing::ValuesIn(OPPOSITE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlayerShip, ArrowKeysTurnAndOtherKeysDoNot) {
    struct Case {
        KeyCode key;
        Direction before;
        Direction after;
    };
    const Case cases[] = {
        {keys::UP, Direction::down, Direction::up},       {keys::DOWN, Direction::up, Direction::down},
        {keys::LEFT, Direction::up, Direction::left},     {keys::RIGHT, Direction::up, Direction::right},
        {keys::W, Direction::left, Direction::left},      {keys::SPACE, Direction::right, Direction::right},
        {keys::KEYPAD_1, Direction::down, Direction::down}, {'8', Direction::left, Direction::left},
    };
    for (const Case& c : cases) {
        Player player;
        player.current_dir = c.before;
        player.change_dir(c.key);
        EXPECT_EQ(player.current_dir, c.after) << platform::key_name(c.key);
    }
}

// ---------------------------------------------------------------------------
// Where a bullet is made and where it is first drawn, one step on.

struct FireCase {
    const char* name;
    int ship_x, ship_y;
    Direction dir;
    PlayerBullet spawned;
    bool shows;  // false: removed in its first update, nothing of it visible
};

const FireCase FIRE_CASES[] = {
    {"up_from_start", 375, 285, Direction::up, {398, 278, 0, -1}, true},
    {"down_from_start", 375, 285, Direction::down, {398, 308, 0, 1}, true},
    {"left_from_start", 375, 285, Direction::left, {373, 293, -1, 0}, true},
    {"right_from_start", 375, 285, Direction::right, {423, 293, 1, 0}, true},
    {"right_at_right_edge", 753, 285, Direction::right, {801, 293, 1, 0}, false},
    {"left_at_left_edge", -3, 285, Direction::left, {-5, 293, -1, 0}, false},
    {"up_at_top_edge", 375, -2, Direction::up, {398, -9, 0, -1}, false},
    {"down_at_bottom_edge", 375, 572, Direction::down, {398, 595, 0, 1}, false},
    // Fired inward from the same extremes, the bullet is seen.
    {"left_at_right_edge", 753, 285, Direction::left, {751, 293, -1, 0}, true},
    {"down_at_top_edge", 375, -2, Direction::down, {398, 21, 0, 1}, true},
};

class FireTest : public ::testing::TestWithParam<FireCase> {};

TEST_P(FireTest, SpawnsAtTheEdgeAndIsFirstDrawnOneStepOn) {
    const FireCase& c = GetParam();
    Player player;
    player.x = c.ship_x;
    player.y = c.ship_y;
    player.current_dir = c.dir;
    std::vector<PlayerBullet> bullets;
    player.fire(bullets);
    ASSERT_EQ(bullets.size(), 1u);
    EXPECT_EQ(bullets[0], c.spawned);
    EXPECT_EQ(player.x, c.ship_x);
    EXPECT_EQ(player.y, c.ship_y);

    platform::Frame frame = cleared_frame();
    game::update_player_bullets(frame, bullets);
    const int drawn_x = c.spawned.x + 10 * c.spawned.dx;
    const int drawn_y = c.spawned.y + 10 * c.spawned.dy;
    if (c.shows) {
        ASSERT_EQ(bullets.size(), 1u);
        EXPECT_EQ(bullets[0].x, drawn_x);
        EXPECT_EQ(bullets[0].y, drawn_y);
        // The 5 x 15 box in white, and black everywhere else.
        EXPECT_EQ(support::box_mismatches(frame, WHITE, drawn_x, drawn_y, 5, 15, 800), 0);
    } else {
        EXPECT_TRUE(bullets.empty());
        EXPECT_TRUE(support::all_black(frame));
    }
}

void PrintTo(const FireCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Table, FireTest, ::testing::ValuesIn(FIRE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// On the frame of a whole game.

// A level start gives the ship the values of a new `Player`: 50 x 30 at the
// centre, speed 7, facing up; it is drawn there as a white box.
TEST(PlayerShip, ALevelStartPutsAWhiteBoxAtTheCentreFacingUp) {
    support::Driver driver;
    driver.frame(1000);
    driver.game.game_player.x = 4;
    driver.game.game_player.current_dir = Direction::left;
    ASSERT_EQ(driver.frame(1016, {}, {support::key_down(keys::NUM_1)}), game::GameState::playing);
    const Player& ship = driver.game.game_player;
    EXPECT_EQ(ship.x, 375);
    EXPECT_EQ(ship.y, 285);
    EXPECT_EQ(ship.w, 50);
    EXPECT_EQ(ship.h, 30);
    EXPECT_EQ(ship.speed, 7);
    EXPECT_EQ(ship.current_dir, Direction::up);
    EXPECT_EQ(support::box_mismatches(driver.screen, WHITE, 375, 285, 50, 30, 10), 0);
}

TEST(PlayerShip, HeldKeysMoveItInAFrameOfPlay) {
    support::Driver driver;
    driver.frame(1000, {}, {support::key_down(keys::NUM_1)});
    for (int frame = 1; frame <= 3; ++frame) driver.frame(1000 + 16 * frame, {keys::A, keys::S});
    EXPECT_EQ(driver.game.game_player.x, 375 - 21);
    EXPECT_EQ(driver.game.game_player.y, 285 + 21);
    EXPECT_EQ(driver.pixel(354, 306), WHITE);
    EXPECT_EQ(driver.pixel(353, 306), BLACK);
    EXPECT_EQ(driver.pixel(404, 306), BLACK);
}

}  // namespace

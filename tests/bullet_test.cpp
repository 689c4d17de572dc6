// SPDX-License-Identifier: MIT
// Bullets in flight: when a bullet leaves, the strict edges, enemy bullet
// speeds, the walk over a list with removals, and what is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/bullet.hpp"
#include "game/player.hpp"
#include "support/headless.hpp"
#include "support/pixels.hpp"

namespace {

using game::Direction;
using game::EnemyBullet;
using game::EnemyType;
using game::PlayerBullet;
using support::cleared_frame;
namespace keys = platform::keys;

using support::GREEN;
using support::WHITE;

// ---------------------------------------------------------------------------
// Fired from the start position, a bullet goes in a fixed update.

struct FlightCase {
    const char* name;
    Direction dir;
    int removed_in;  // the update that removes it
    int last_kept;   // the moving coordinate after the update before
};

// Each row follows from the muzzle position and a step of 10 pixels an update. Up starts at y =
// 278: 29 updates bring it to -12, which is not past the limit of -15, and the 30th to -22, which
// is. Right starts at x = 423: 37 updates give 793, the 38th 803, past 800. A change of start
// position, speed or edge moves both numbers of a row.
const FlightCase FLIGHT_CASES[] = {
    // Removed at y = -22, y = 608, x = -7 and x = 803.
    {"up", Direction::up, 30, -12},
    {"down", Direction::down, 30, 598},
    {"left", Direction::left, 38, 3},
    {"right", Direction::right, 38, 793},
};

class FlightTest : public ::testing::TestWithParam<FlightCase> {};

TEST_P(FlightTest, LeavesInItsUpdate) {
    const FlightCase& c = GetParam();
    game::Player player;
    player.current_dir = c.dir;
    std::vector<PlayerBullet> bullets;
    player.fire(bullets);
    // Read before the first update, while the shot is sure to be in the list; it picks x or y as
    // the coordinate that `last_kept` refers to.
    const bool horizontal = bullets[0].dx != 0;
    platform::Frame frame = cleared_frame();
    int updates = 0;
    int coordinate = 0;
    // The cap of 100 lies well above the longest flight of 38, so a bullet that never leaves fails
    // the count below instead of hanging the test.
    while (!bullets.empty() && updates < 100) {
        game::update_player_bullets(frame, bullets);
        ++updates;
        if (!bullets.empty()) coordinate = horizontal ? bullets[0].x : bullets[0].y;
        // A bullet that goes one update early fails the size check here. One that goes earlier
        // still ends the loop before this point, and the final count catches it.
        if (updates == c.removed_in - 1) {
            ASSERT_EQ(bullets.size(), 1u);
            EXPECT_EQ(coordinate, c.last_kept);
        }
    }
    EXPECT_EQ(updates, c.removed_in);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `FlightCase`. Without it a failure would print the struct's raw bytes.
void PrintTo(const FlightCase& c, std::ostream* out) { *out << c.name; }

// The row's name becomes the end of the test's name, as in Table/FlightTest.LeavesInItsUpdate/up,
// so names must be unique within a table and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FlightTest, ::testing::ValuesIn(FLIGHT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The removal tests are strict and made on the new position.

struct EdgeCase {
    const char* name;
    PlayerBullet before;
    bool kept_after_first;
    // Not looked at when `kept_after_first` is false, as the test ends before the second update.
    bool kept_after_second;
};

// The positions are those before the update, one step of 10 short of the value in the row's name.
// From x = 5 going left, the first update gives -5, which stays, and the second -15, which goes;
// from x = 4 the first already gives -6. The low limits are the bullet's size, 5 wide and 15 tall,
// so at x = -5 it covers columns -5 to -1 and none of the field.
const EdgeCase EDGE_CASES[] = {
    {"exactly_minus_5", {5, 300, -1, 0}, true, false},
    {"exactly_800", {790, 300, 1, 0}, true, false},
    {"exactly_minus_15", {400, -5, 0, -1}, true, false},
    {"exactly_600", {400, 590, 0, 1}, true, false},
    {"minus_6", {4, 300, -1, 0}, false, false},
    {"801", {791, 300, 1, 0}, false, false},
    {"minus_16", {400, -6, 0, -1}, false, false},
    {"601", {400, 591, 0, 1}, false, false},
    // All four edges are tested whatever the direction of flight: a bullet
    // beside the field on the other axis goes too.
    {"up_but_left_of_field", {-6, 300, 0, -1}, false, false},
    {"right_below_field", {100, 601, 1, 0}, false, false},
    {"inside_going_left", {400, 300, -1, 0}, true, true},
};

class EdgeTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeTest, GoesOnlyWhenWhollyPastTheEdge) {
    const EdgeCase& c = GetParam();
    platform::Frame frame = cleared_frame();
    std::vector<PlayerBullet> bullets{c.before};
    game::update_player_bullets(frame, bullets);
    ASSERT_EQ(bullets.size(), c.kept_after_first ? 1u : 0u);
    // With the bullet gone there is no `bullets[0]` to compare.
    if (!c.kept_after_first) return;
    // The direction is compared too, so an update that moved the bullet rightly but altered its
    // course would fail.
    EXPECT_EQ(bullets[0], (PlayerBullet{c.before.x + 10 * c.before.dx, c.before.y + 10 * c.before.dy,
                                        c.before.dx, c.before.dy}));
    game::update_player_bullets(frame, bullets);
    EXPECT_EQ(bullets.size(), c.kept_after_second ? 1u : 0u);
}

void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Table, EdgeTest, ::testing::ValuesIn(EDGE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Every record is handled once, whatever is removed around it.
TEST(PlayerBullets, RemovalsNeverSkipOrRepeatARecord) {
    platform::Frame frame = cleared_frame();
    // The removals come first in the list, in a run of three and next to kept records, where an
    // erase followed by a plain step forward would pass over a neighbour. A skipped record would
    // still stand at its old place, such as x = 795; one handled twice would be at x = 120 instead
    // of 110.
    std::vector<PlayerBullet> bullets{
        {795, 100, 1, 0},  // leaves
        {100, 100, 1, 0},
        {795, 100, 1, 0},  // an equal twin, also leaves
        {795, 100, 1, 0},
        {200, -8, 0, -1},  // leaves
        {200, 200, 0, 1},
        {200, 200, 0, 1},  // equal records both move
    };
    game::update_player_bullets(frame, bullets);
    // Comparing whole lists also holds the survivors to their original order.
    const std::vector<PlayerBullet> expected{
        {110, 100, 1, 0}, {200, 210, 0, 1}, {200, 210, 0, 1}};
    EXPECT_EQ(bullets, expected);
}

TEST(Bullets, EmptyListsDrawNothing) {
    platform::Frame frame = cleared_frame();
    std::vector<PlayerBullet> player_bullets;
    std::vector<EnemyBullet> enemy_bullets;
    game::update_player_bullets(frame, player_bullets);
    game::update_enemy_bullets(frame, enemy_bullets);
    EXPECT_TRUE(player_bullets.empty());
    EXPECT_TRUE(enemy_bullets.empty());
    EXPECT_TRUE(support::all_black(frame));
}

// ---------------------------------------------------------------------------
// Enemy bullets fall at their type's speed and leave only at the bottom.

struct EnemyBulletCase {
    const char* name;
    EnemyBullet before;
    // Not compared when `kept` is false; there it just records the position that causes the
    // removal.
    double y_after;
    bool kept;
};

// Blue adds 8 and white 12, and a bullet goes when the new y is above 600. The fractions guard
// against a test made on whole numbers: 592.5 + 8 = 600.5 must go, though cut to 600 it would
// stay. They are halves and quarters, which a double holds exactly, so no rounding blurs the edge.
// White at -40 moves to -28 and stays, where a player's bullet would be removed for being above
// -15.
const EnemyBulletCase ENEMY_BULLET_CASES[] = {
    {"blue_falls_8", {100.0, 100.0, EnemyType::blue}, 108.0, true},
    {"white_falls_12", {100.0, 100.0, EnemyType::white}, 112.0, true},
    {"blue_fraction", {33.5, 40.25, EnemyType::blue}, 48.25, true},
    {"white_above_top", {100.0, -40.0, EnemyType::white}, -28.0, true},
    {"blue_exactly_600", {100.0, 592.0, EnemyType::blue}, 600.0, true},
    {"white_exactly_600", {100.0, 588.0, EnemyType::white}, 600.0, true},
    {"blue_fraction_past_600", {100.0, 592.5, EnemyType::blue}, 600.5, false},
    {"white_fraction_past_600", {100.0, 588.25, EnemyType::white}, 600.25, false},
    {"blue_just_below_600", {100.0, 591.75, EnemyType::blue}, 599.75, true},
    {"white_whole_past_600", {100.0, 589.0, EnemyType::white}, 601.0, false},
    // Sideways off the field does not count; only the bottom does.
    {"left_of_field_kept", {-50.0, 100.0, EnemyType::blue}, 108.0, true},
    {"right_of_field_kept", {900.0, 100.0, EnemyType::white}, 112.0, true},
};

class EnemyBulletTest : public ::testing::TestWithParam<EnemyBulletCase> {};

TEST_P(EnemyBulletTest, FallsByTypeAndLeavesBelow600) {
    const EnemyBulletCase& c = GetParam();
    platform::Frame frame = cleared_frame();
    std::vector<EnemyBullet> bullets{c.before};
    game::update_enemy_bullets(frame, bullets);
    // Fatal on a mismatch, so the reads of `bullets[0]` below are reached just when the record
    // exists.
    ASSERT_EQ(bullets.size(), c.kept ? 1u : 0u);
    if (c.kept) {
        EXPECT_DOUBLE_EQ(bullets[0].x, c.before.x);
        EXPECT_DOUBLE_EQ(bullets[0].y, c.y_after);
        EXPECT_EQ(bullets[0].type, c.before.type);
    }
}

void PrintTo(const EnemyBulletCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Table, EnemyBulletTest, ::testing::ValuesIn(ENEMY_BULLET_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EnemyBullets, RemovalsNeverSkipOrRepeatARecord) {
    platform::Frame frame = cleared_frame();
    // The new y values are 603, 112, 602, 602 and 108.5, so the first record and the adjacent
    // twins go. The two kept records differ in type, which shows that each keeps its own speed
    // after the list closes up.
    std::vector<EnemyBullet> bullets{
        {10.0, 595.0, EnemyType::blue},  // leaves
        {20.0, 100.0, EnemyType::white},
        {30.0, 590.0, EnemyType::white},  // leaves
        {30.0, 590.0, EnemyType::white},  // its equal twin too
        {40.0, 100.5, EnemyType::blue},
    };
    game::update_enemy_bullets(frame, bullets);
    const std::vector<EnemyBullet> expected{{20.0, 112.0, EnemyType::white},
                                            {40.0, 108.5, EnemyType::blue}};
    EXPECT_EQ(bullets, expected);
}

TEST(EnemyBullets, DrawnGreenFiveByFifteenAtTheFlooredPosition) {
    platform::Frame frame = cleared_frame();
    std::vector<EnemyBullet> bullets{{100.5, 200.25, EnemyType::blue}};
    game::update_enemy_bullets(frame, bullets);
    // The box is drawn after the move: y is 200.25 + 8 = 208.25, floored to 208, and x = 100.5
    // floors to 100, where rounding half up would give 101.
    EXPECT_EQ(support::box_mismatches(frame, GREEN, 100, 208, 5, 15, 5), 0);
    // 5 x 15 = 75 over the whole frame, so green drawn beyond the band checked above is caught as
    // well.
    EXPECT_EQ(support::count_colour(frame, GREEN), 75);
}

// ---------------------------------------------------------------------------
// Whole frames of play.

class PlayingFrames : public ::testing::Test {
protected:
    void SetUp() override {
        driver.frame(1000);
        // The key press must start play within the same frame. If it does not, the fatal check in
        // SetUp keeps the test body from running on the wrong screen.
        ASSERT_EQ(driver.frame(1016, {}, {support::key_down(keys::NUM_1)}), game::GameState::playing);
    }
    support::Driver driver;
};

TEST_F(PlayingFrames, TwoSpacePressesMakeTwoEqualBulletsBothMovedAndDrawn) {
    // Both presses arrive in one frame, and the bullets are fired before that frame's bullet
    // update: they start at y = 278 and are already at 268 when it ends. The twins cover the same
    // pixels, so the list, not the picture, shows that there are two.
    driver.frame(1032, {}, {support::key_down(keys::SPACE), support::key_down(keys::SPACE)});
    const PlayerBullet once_moved{398, 268, 0, -1};
    ASSERT_EQ(driver.game.player_bullets_list, (std::vector<PlayerBullet>{once_moved, once_moved}));
    EXPECT_EQ(support::box_mismatches(driver.screen, WHITE, 398, 268, 5, 15, 2), 0);

    // No events this time, so nothing new is fired and the same two records take one more step, to
    // 258.
    driver.frame(1048);
    const PlayerBullet twice_moved{398, 258, 0, -1};
    EXPECT_EQ(driver.game.player_bullets_list, (std::vector<PlayerBullet>{twice_moved, twice_moved}));
    EXPECT_EQ(support::box_mismatches(driver.screen, WHITE, 398, 258, 5, 15, 2), 0);
}

TEST_F(PlayingFrames, ARightFlyingBulletIsFiveWideAndFifteenTall) {
    // The order of the events matters: RIGHT turns the ship before SPACE fires, giving dx = 1. The
    // shot starts at x = 423, as in the flight table, and moves once to 433.
    driver.frame(1032, {}, {support::key_down(keys::RIGHT), support::key_down(keys::SPACE)});
    ASSERT_EQ(driver.game.player_bullets_list, (std::vector<PlayerBullet>{{433, 293, 1, 0}}));
    // Right of the ship, which ends at x = 424: the band around the bullet
    // reaches from column 426 to 444.
    EXPECT_EQ(support::box_mismatches(driver.screen, WHITE, 433, 293, 5, 15, 7), 0);
}

TEST_F(PlayingFrames, EnemyBulletsFallInAFrameOfPlay) {
    // Put straight into the list, so no enemy has to fire. White goes to 412 and stays; blue goes
    // to 601 and is removed. The count of 1 also needs no enemy to shoot during this frame.
    driver.game.enemy_bullets_list = {{200.0, 400.0, EnemyType::white}, {250.5, 593.0, EnemyType::blue}};
    driver.frame(1032);
    ASSERT_EQ(driver.game.enemy_bullets_list.size(), 1u);
    EXPECT_DOUBLE_EQ(driver.game.enemy_bullets_list[0].y, 412.0);
    EXPECT_EQ(support::box_mismatches(driver.screen, GREEN, 200, 412, 5, 15, 5), 0);
}

}  // namespace

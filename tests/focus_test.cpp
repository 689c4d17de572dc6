// SPDX-License-Identifier: MIT
// Losing the keyboard focus: during play the shop opens as if P had been
// pressed in that frame; in every other state nothing changes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/headless.hpp"

namespace {

using game::GameState;
using game::shop_state;
using platform::Event;
using support::Driver;
using support::key_down;
namespace keys = platform::keys;

const Event FOCUS_LOST{Event::Kind::focus_lost, 0};
constexpr std::uint64_t TEST_FRAME_TIME = 1048;
const std::string TIP = "You have no amulet!";
constexpr std::uint64_t TIP_TIME = 1040;

// Real frames into `state`, then a field with something in it that would
// move, and a tip on show, so that any change by the event shows.
void enter(Driver& d, GameState state) {
    support::play_into(d, state);
    if (state != GameState::level_select) {
        d.game.enemies_list = {{60, 50.0, game::EnemyType::white, 1}};
        d.game.player_bullets_list = {{200, 300, 0, -1}};
        d.game.enemy_bullets_list = {{600.0, 100.0, game::EnemyType::blue}};
    }
    d.game.score_num = 60;
    shop_state.amulet_num = 1;
    shop_state.tip_text = TIP;
    shop_state.tip_show_time = TIP_TIME;
    ASSERT_EQ(game::current_state(d.game), state);
}

struct FocusRow {
    GameState from;
    std::vector<Event> events;
    GameState drawn;
    bool shop_open;
    std::string tip_text;
};

std::string name_of(const FocusRow& row) {
    std::string name(game::state_name(row.from));
    for (const Event& e : row.events) name += e.kind == Event::Kind::focus_lost ? "_focus_lost" : "_P";
    return name;
}

void PrintTo(const FocusRow& row, std::ostream* out) { *out << name_of(row); }

const FocusRow FOCUS_CASES[] = {
    {GameState::level_select, {FOCUS_LOST}, GameState::level_select, false, TIP},
    {GameState::playing, {FOCUS_LOST}, GameState::shop_open, true, ""},
    {GameState::shop_open, {FOCUS_LOST}, GameState::shop_open, true, TIP},
    {GameState::game_over, {FOCUS_LOST}, GameState::game_over, false, TIP},
    // Events act in order: P after the focus loss closes the shop again ...
    {GameState::playing, {FOCUS_LOST, key_down(keys::P)}, GameState::playing, false, ""},
    // ... and a focus loss after P finds the shop open and leaves it so.
    {GameState::playing, {key_down(keys::P), FOCUS_LOST}, GameState::shop_open, true, ""},
    {GameState::playing, {FOCUS_LOST, FOCUS_LOST}, GameState::shop_open, true, ""},
};

class FocusLostTest : public ::testing::TestWithParam<FocusRow> {};

TEST_P(FocusLostTest, OpensTheShopOnlyDuringPlay) {
    const FocusRow& row = GetParam();
    Driver d;
    enter(d, row.from);
    const game::Game before = d.game;
    const int hp_before = shop_state.hp_num;

    // D is held: a Playing frame would move the ship.
    const GameState drawn = d.frame(TEST_FRAME_TIME, {keys::D}, row.events);

    EXPECT_EQ(drawn, row.drawn);
    EXPECT_EQ(shop_state.shop_open, row.shop_open);
    EXPECT_EQ(shop_state.tip_text, row.tip_text);
    EXPECT_EQ(shop_state.tip_show_time, TIP_TIME);
    EXPECT_EQ(shop_state.amulet_num, 1);
    EXPECT_EQ(shop_state.hp_num, hp_before);
    EXPECT_EQ(d.game.current_level_num, before.current_level_num);
    EXPECT_EQ(d.game.game_active_flag, before.game_active_flag);
    EXPECT_EQ(d.game.score_num, 60);
    EXPECT_TRUE(d.game.running);
    if (drawn != GameState::playing) {
        // Nothing moved and nothing was spawned or fired.
        EXPECT_EQ(d.game.game_player.x, before.game_player.x);
        EXPECT_EQ(d.game.game_player.y, before.game_player.y);
        EXPECT_EQ(d.game.enemies_list, before.enemies_list);
        EXPECT_EQ(d.game.player_bullets_list, before.player_bullets_list);
        EXPECT_EQ(d.game.enemy_bullets_list, before.enemy_bullets_list);
        EXPECT_EQ(d.game.enemy_spawn_timer_num, before.enemy_spawn_timer_num);
        EXPECT_EQ(d.game.enemy_shoot_timer_num, before.enemy_shoot_timer_num);
    }
    if (drawn == GameState::shop_open) {
        // The shop overlay is what the frame shows: the yellow amulet icon
        // inside its white border at (230, 180), and the field is not drawn.
        EXPECT_EQ(d.pixel(250, 210), (platform::Color{255, 255, 0}));
        EXPECT_EQ(d.pixel(230, 180), (platform::Color{255, 255, 255}));
        EXPECT_EQ(d.pixel(70, 60), (platform::Color{0, 0, 0}));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FocusLostTest, ::testing::ValuesIn(FOCUS_CASES),
                         [](const auto& info) { return name_of(info.param); });

// Back in play after the pause, the game goes on from where it stood.
TEST(FocusLost, PlayResumesWithPFromWhereItStopped) {
    Driver d;
    enter(d, GameState::playing);
    const int x = d.game.game_player.x;
    ASSERT_EQ(d.frame(TEST_FRAME_TIME, {keys::D}, {FOCUS_LOST}), GameState::shop_open);
    ASSERT_EQ(d.frame(1064, {keys::D}), GameState::shop_open);
    EXPECT_EQ(d.game.game_player.x, x);
    ASSERT_EQ(d.frame(1080, {keys::D}, {key_down(keys::P)}), GameState::playing);
    EXPECT_EQ(d.game.game_player.x, x + 7);
    EXPECT_EQ(d.game.enemies_list.size(), 1u);
    EXPECT_DOUBLE_EQ(d.game.enemies_list[0].y, 51.5);
}

}  // namespace

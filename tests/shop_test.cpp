// SPDX-License-Identifier: MIT
// Hit points, amulets and tips: the branch rules of the shop operations, what a
// hit costs, the reset at a level start, and the two key rules the loop adds
// (P keeps the tip's time, X at the last hit point ends the game at once).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "game/shop.hpp"
#include "support/headless.hpp"
#include "support/pixels.hpp"

namespace {

using game::shop_state;
namespace keys = platform::keys;

constexpr const char* BOUGHT = "Purchase Successful! +1 Amulet";
constexpr const char* MAX_HELD = "Max Amulets Held!";
constexpr const char* NO_POINTS = "Not Enough Points!";
constexpr const char* USED = "Amulet Used! +1 HP";
constexpr const char* HP_MAX = "HP Already Max! Amulet Not Used";
constexpr const char* LIFE_SPENT = "No Amulets Left! -1 HP (Your Life)";
constexpr const char* LAST_LIFE = "No Amulets & No HP! Game Over";

class ShopTest : public ::testing::Test {
protected:
    void SetUp() override {
        game::reset_shop_hp();
        // A stale tip, so every case shows that its branch overwrote both fields.
        shop_state.tip_text = "stale";
        shop_state.tip_show_time = 7;
    }
    void TearDown() override { game::reset_shop_hp(); }
};

struct BuyCase {
    int score;
    int amulets;
    int hp;
    int score_after;
    int amulets_after;
    const char* tip;
};

TEST_F(ShopTest, BuyAmuletTakesTheFirstBranchThatHolds) {
    const BuyCase cases[] = {
        {50, 0, 1, 0, 1, BOUGHT},        // exactly the price
        {51, 3, 1, 1, 4, BOUGHT},
        {120, 9, 1, 70, 10, BOUGHT},     // the tenth amulet may still be bought
        {49, 0, 1, 49, 0, NO_POINTS},    // one point short
        {0, 0, 1, 0, 0, NO_POINTS},
        {0, 10, 1, 0, 10, MAX_HELD},     // full hold wins over the missing points
        {30, 10, 1, 30, 10, MAX_HELD},
        {500, 10, 1, 500, 10, MAX_HELD}, // and over plenty of points
        {50, 0, 0, 0, 1, BOUGHT},        // the hit points play no part
        {50, 0, -3, 0, 1, BOUGHT},
        {50, 0, 10, 0, 1, BOUGHT},
    };
    std::uint64_t now = 1000;
    for (const BuyCase& c : cases) {
        SCOPED_TRACE("score " + std::to_string(c.score) + ", amulets " + std::to_string(c.amulets) +
                     ", hp " + std::to_string(c.hp));
        SetUp();
        shop_state.amulet_num = c.amulets;
        shop_state.hp_num = c.hp;
        now += 333;
        EXPECT_EQ(game::buy_amulet(c.score, now), c.score_after);
        EXPECT_EQ(shop_state.amulet_num, c.amulets_after);
        EXPECT_EQ(shop_state.hp_num, c.hp);
        EXPECT_EQ(shop_state.tip_text, c.tip);
        EXPECT_EQ(shop_state.tip_show_time, now);
    }
}

struct UseCase {
    int amulets;
    int hp;
    int amulets_after;
    int hp_after;
    const char* tip;
};

TEST_F(ShopTest, UseAmuletTakesTheFirstBranchThatHolds) {
    const UseCase cases[] = {
        {1, 9, 0, 10, USED},          // up to the maximum
        {5, 1, 4, 2, USED},
        {2, 0, 1, 1, USED},           // an amulet raises even a spent life
        {3, 10, 3, 10, HP_MAX},       // at the maximum the amulets stay
        {10, 10, 10, 10, HP_MAX},
        {0, 10, 0, 9, LIFE_SPENT},    // no amulet always costs a hit point
        {0, 2, 0, 1, LIFE_SPENT},
        {0, 1, 0, 0, LAST_LIFE},
        {0, 0, 0, -1, LAST_LIFE},     // no lower bound of its own
        {0, -3, 0, -4, LAST_LIFE},
    };
    std::uint64_t now = 2000;
    for (const UseCase& c : cases) {
        SCOPED_TRACE("amulets " + std::to_string(c.amulets) + ", hp " + std::to_string(c.hp));
        SetUp();
        shop_state.amulet_num = c.amulets;
        shop_state.hp_num = c.hp;
        now += 250;
        game::use_amulet(now);
        EXPECT_EQ(shop_state.amulet_num, c.amulets_after);
        EXPECT_EQ(shop_state.hp_num, c.hp_after);
        EXPECT_EQ(shop_state.tip_text, c.tip);
        EXPECT_EQ(shop_state.tip_show_time, now);
    }
}

struct HitCase {
    int hp;
    int hp_after;
    bool game_over;
    bool timed;  // whether the hit time is the tick count of the call, else 0
};

TEST_F(ShopTest, HandleHitTakesOneHitPointAndTimesItByTheTickCount) {
    const HitCase cases[] = {
        {1, 0, true, true},
        {5, 4, false, true},
        {2, 1, false, true},
        {10, 9, false, true},
        {0, 0, true, false},   // nothing left to take: no hit time, so no notice
        {-2, -2, true, false},
    };
    std::uint64_t ticks = 4321;
    for (const HitCase& c : cases) {
        SCOPED_TRACE("hp " + std::to_string(c.hp));
        SetUp();
        shop_state.hp_num = c.hp;
        shop_state.amulet_num = 3;
        ticks += 1009;
        const game::HitResult hit = game::handle_hit(platform::FixedClock(ticks));
        EXPECT_EQ(shop_state.hp_num, c.hp_after);
        EXPECT_EQ(hit.is_game_over, c.game_over);
        EXPECT_EQ(hit.hit_happened, c.timed ? ticks : 0u);
        // A hit records no tip and leaves the amulets alone.
        EXPECT_EQ(shop_state.amulet_num, 3);
        EXPECT_EQ(shop_state.tip_text, "stale");
        EXPECT_EQ(shop_state.tip_show_time, 7u);
    }
}

// The player stands at (375, 285) after a level start; an enemy placed there
// touches the ship after its first move.
game::Enemy enemy_on_player() { return {380, 280.0, game::EnemyType::pink, 1}; }

// The start values of the shop state: no amulet, 1 hit point, the shop
// closed, no tip recorded at time 0.
void expect_start_values() {
    EXPECT_EQ(shop_state.amulet_num, 0);
    EXPECT_EQ(shop_state.hp_num, 1);
    EXPECT_FALSE(shop_state.shop_open);
    EXPECT_EQ(shop_state.tip_text, "");
    EXPECT_EQ(shop_state.tip_show_time, 0u);
}

// R on the game-over screen and every level start restore every start value.
TEST(ShopScenario, AmuletsDoNotCarryOverIntoTheNextGame) {
    support::Driver driver;
    driver.frame(100, {}, {support::key_down(keys::NUM_1)});
    driver.game.score_num = 400;
    driver.frame(200, {}, {support::key_down(keys::P)});
    std::vector<platform::Event> buys(7, support::key_down(keys::B));
    ASSERT_EQ(driver.frame(300, {}, buys), game::GameState::shop_open);
    ASSERT_EQ(shop_state.amulet_num, 7);
    ASSERT_EQ(driver.game.score_num, 50);
    driver.frame(400, {}, {support::key_down(keys::P)});

    // With 1 hit point the contact ends the game; the amulets are still held.
    driver.game.enemies_list = {enemy_on_player()};
    driver.frame(416);
    ASSERT_EQ(driver.frame(432), game::GameState::game_over);
    ASSERT_EQ(shop_state.amulet_num, 7);

    // A tip is still recorded too, and every other value is marked.
    ASSERT_EQ(shop_state.tip_show_time, 300u);
    shop_state.hp_num = -2;
    shop_state.tip_text = "Amulet Used! +1 HP";
    ASSERT_EQ(driver.frame(500, {}, {support::key_down(keys::R)}), game::GameState::level_select);
    expect_start_values();

    // A level start resets again, whatever happened since.
    shop_state = {7, 4, true, "Max Amulets Held!", 12345};
    ASSERT_EQ(driver.frame(600, {}, {support::key_down(keys::NUM_2)}), game::GameState::playing);
    expect_start_values();
}

TEST(ShopScenario, PTwiceEmptiesTheTipButKeepsItsTime) {
    support::Driver driver;
    driver.frame(100, {}, {support::key_down(keys::NUM_1)});
    driver.game.score_num = 60;
    driver.frame(200, {}, {support::key_down(keys::P), support::key_down(keys::B)});
    ASSERT_EQ(shop_state.tip_text, BOUGHT);
    ASSERT_EQ(shop_state.tip_show_time, 200u);

    const struct {
        std::uint64_t time;
        game::GameState state;
    } presses[] = {{900, game::GameState::playing}, {1300, game::GameState::shop_open}};
    for (const auto& press : presses) {
        SCOPED_TRACE("P at " + std::to_string(press.time));
        EXPECT_EQ(driver.frame(press.time, {}, {support::key_down(keys::P)}), press.state);
        EXPECT_EQ(shop_state.shop_open, press.state == game::GameState::shop_open);
        EXPECT_EQ(shop_state.tip_text, "");
        EXPECT_EQ(shop_state.tip_show_time, 200u);
    }
}

struct XCase {
    int amulets;
    int hp;
    game::GameState state;
    int hp_after;
};

// X is the only way to spend a hit point outside a hit; spending the last one
// ends the game in that very frame, with the score as it stands.
TEST(ShopScenario, XAtTheLastHitPointEndsTheGameAtOnce) {
    const XCase cases[] = {
        {0, 1, game::GameState::game_over, 0},
        {0, 2, game::GameState::playing, 1},
        {1, 1, game::GameState::playing, 2},
        {2, 10, game::GameState::playing, 10},
    };
    for (const XCase& c : cases) {
        SCOPED_TRACE("amulets " + std::to_string(c.amulets) + ", hp " + std::to_string(c.hp));
        support::Driver driver;
        driver.frame(100, {}, {support::key_down(keys::NUM_1)});
        driver.game.score_num = 35;
        shop_state.amulet_num = c.amulets;
        shop_state.hp_num = c.hp;
        // P after X must find the game already over and do nothing.
        EXPECT_EQ(driver.frame(300, {}, {support::key_down(keys::X), support::key_down(keys::P)}),
                  c.state == game::GameState::game_over ? game::GameState::game_over
                                                        : game::GameState::shop_open);
        EXPECT_EQ(shop_state.hp_num, c.hp_after);
        EXPECT_EQ(driver.game.score_num, 35);
        if (c.state != game::GameState::game_over) continue;

        EXPECT_FALSE(shop_state.shop_open);
        EXPECT_FALSE(driver.game.game_active_flag);
        // The frame of the X already shows the game-over screen: the red
        // "GAME OVER" around (400, 220), and no ship at its start place.
        bool red_title = false;
        for (int x = 300; x < 500 && !red_title; ++x) {
            red_title = driver.pixel(x, 220) == support::RED;
        }
        EXPECT_TRUE(red_title);
        EXPECT_EQ(driver.pixel(380, 300), support::BLACK);
        // Later frames stay over: no spawning, hit points never below 0.
        EXPECT_EQ(driver.frame(5000), game::GameState::game_over);
        EXPECT_TRUE(driver.game.enemies_list.empty());
        EXPECT_EQ(shop_state.hp_num, 0);
        EXPECT_EQ(driver.game.score_num, 35);
    }
}

}  // namespace

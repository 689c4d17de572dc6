// SPDX-License-Identifier: MIT
// Random play: seeded streams of frames through the real loop, with every
// invariant checked after every frame. The normal run plays 100,000 frames in
// all; BRELVANE_RANDOM_FRAMES=1000000 plays a million, and
// BRELVANE_RANDOM_SEED picks other streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <span>
#include <string>

#include "platform/hooks/hooks.hpp"
#include "support/frame_stream.hpp"
#include "support/invariants.hpp"

namespace {

namespace keys = platform::keys;
using game::EnemyType;

// An unset variable and an empty one both give the fallback. Otherwise strtoull reads decimal
// digits and stops at the first character that is none, so "1e6" reads as 1 and a text with no
// digits as 0.
std::uint64_t env_number(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    return std::strtoull(text, nullptr, 10);
}

// The frames are shared among a few streams, each its own test, so that CTest
// runs them side by side.
constexpr std::uint64_t STREAMS = 4;

// The parameter is the stream's index, which goes into its seed.
class RandomPlay : public testing::TestWithParam<std::uint64_t> {};

// A failed run can be repeated from its printed seed: the stream's index is the seed modulo 1000,
// and BRELVANE_RANDOM_SEED is the seed divided by 1000.
TEST_P(RandomPlay, EveryFrameKeepsEveryInvariant) {
    const std::uint64_t total = env_number("BRELVANE_RANDOM_FRAMES", 100000);
    // Rounded up, so the streams together play at least the total asked for: 100,000 gives 25,000
    // each, and 100,001 gives 25,001.
    const std::uint64_t frames = (total + STREAMS - 1) / STREAMS;
    // The factor leaves room for the stream index, so neighbouring seeds share no stream: seed 1
    // plays 1000 to 1003, and seed 2 plays 2000 to 2003.
    const std::uint64_t seed = env_number("BRELVANE_RANDOM_SEED", 1) * 1000 + GetParam();
    support::SeededBytes bytes(seed);
    const support::PlayReport report = support::play(bytes, frames, seed);

    // These are EXPECTs, not ASSERTs, so a broken invariant still gets the seed and the statistics
    // printed below it.
    EXPECT_EQ(report.violation, "");
    // The violation alone would not show a play that ended early, so the number of frames played
    // must match too.
    EXPECT_EQ(report.frames, frames);
    std::cout << "random play, seed " << seed << ": " << report.frames << " frames in "
              << report.runs << " runs; frames";
    // The first state follows a space and the later ones a comma, so the list needs no special
    // case at its end.
    const char* between = " ";
    for (game::GameState state : game::ALL_STATES) {
        std::cout << between << game::state_name(state) << ' '
                  << report.frames_by_state[static_cast<std::size_t>(state)];
        between = ", ";
    }
    std::cout << "; level starts " << report.level_starts << ", games lost "
              << report.games_lost << ", amulets bought " << report.amulets_bought
              << ", hits survived " << report.hits_survived << ", best score "
              << report.best_score << ", most hp " << report.most_hp << '\n';
    // A stream that never got deep into a game would prove little: every state
    // and buying must have been reached.
    if (frames >= 25000) {
        // The default total gives each stream just 25,000 frames, so these floors hold for the
        // normal run and longer ones. A total below 99,997, set through the environment, skips
        // them, because a short stream may miss a state by chance.
        for (std::uint64_t seen : report.frames_by_state) EXPECT_GT(seen, 500u);
        EXPECT_GT(report.runs, 2u);
        EXPECT_GT(report.level_starts, 20u);
        EXPECT_GT(report.amulets_bought, 0u);
        // 50 is what the checker's purchase row takes from the score for one amulet.
        EXPECT_GE(report.best_score, 50) << "enough for an amulet";
    }
}

// Range leaves out its end, so the indices are 0 to 3.
INSTANTIATE_TEST_SUITE_P(Streams, RandomPlay, testing::Range<std::uint64_t>(0, STREAMS));

// --- the decoder -----------------------------------------------------------

struct DecodeCase {
    const char* name;
    // The first byte holds the frame's kind in its high four bits. In the low four, the rows show
    // 2 and 3 asking for one and two toggles, and 8 and 12 for one and two events. The bytes after
    // it are the ones these ask for.
    std::vector<std::uint8_t> bytes;
    std::uint64_t step_ms;
    // Keys whose held state flips in this frame, in the order their bytes came.
    std::vector<platform::KeyCode> toggled;
    std::vector<platform::Event> events;
};

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, ReadsOneFrame) {
    const DecodeCase& c = GetParam();
    support::InputBytes source(c.bytes);
    const support::FrameBytes frame = support::read_frame(source);
    EXPECT_EQ(frame.step_ms, c.step_ms);
    EXPECT_EQ(frame.toggled, c.toggled);
    EXPECT_EQ(frame.events, c.events);
    // A byte left over would be taken for the start of the next frame in a stream, so a row must
    // use up exactly what it lists.
    EXPECT_TRUE(source.exhausted());
}

const auto key_down = support::key_down;

// GoogleTest finds this through the argument's type and prints the name in place of the row's raw
// contents.
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

// Some kinds take bytes of their own for the step. The stall reads two, high byte first: 0x01 0x00
// is 256, added to 274. The last row fixes the order within a frame: 0x1A asks for one toggle and
// one event, and 24 goes to the toggle, 254 to the event. An event byte of 255 is an escape that
// takes one more byte to choose a rare event.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeTest,
    testing::Values(
        DecodeCase{"sixty_a_second", {0x10}, 17, {}, {}},
        DecodeCase{"even_kind_is_16", {0x20}, 16, {}, {}},
        DecodeCase{"burst_of_1ms", {0x00, 8}, 1, {}, {}},
        DecodeCase{"slow_frame", {0xC0, 2}, 20, {}, {}},
        DecodeCase{"stall", {0xE0, 0x01, 0x00}, 274 + 256, {}, {}},
        DecodeCase{"machine_slept", {0xF0, 59}, 60000, {}, {}},
        DecodeCase{"one_held_toggle", {0x12, 0}, 17, {keys::W}, {}},
        DecodeCase{"two_held_toggles", {0x13, 24, 48}, 17, {keys::A, keys::S}, {}},
        DecodeCase{"one_event", {0x18, 0}, 17, {}, {key_down(keys::UP)}},
        DecodeCase{"two_events_in_order", {0x1C, 48, 64}, 17, {}, {key_down(keys::P), key_down(keys::B)}},
        DecodeCase{"rare_escape", {0x18, 255, 0}, 17, {}, {key_down(keys::ESCAPE)}},
        DecodeCase{"rare_quit", {0x18, 255, 40}, 17, {}, {support::quit_event()}},
        DecodeCase{"rare_unnamed", {0x18, 255, 200}, 17, {}, {key_down(support::RARE_UNNAMED_KEY)}},
        DecodeCase{"toggles_before_events", {0x1A, 24, 254}, 17, {keys::A}, {key_down(keys::SPACE)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Decode, EveryKeyTheGameNamesCanArrive) {
    const auto events = support::event_keys();
    const auto held = support::held_keys();
    auto has = [](std::span<const platform::KeyCode> table, platform::KeyCode key) {
        return std::find(table.begin(), table.end(), key) != table.end();
    };
    // Every action of the game's table, Escape (quit) through the rare slot,
    // checked by the table above; and a key the game does not use.
    for (const game::ActionRow& row : game::ACTIONS) {
        if (row.action == game::Action::quit) continue;
        EXPECT_TRUE(has(events, row.key)) << row.name;
        // The ship moves by the keys held during a frame, not by key-down events, so a movement
        // key must be in the held table as well.
        if (row.kind == game::ActionKind::move) {
            EXPECT_TRUE(has(held, row.key)) << row.name;
        }
    }
    EXPECT_TRUE(has(events, keys::KEYPAD_1));
    EXPECT_TRUE(has(events, 'q')) << "keys the game does not name must come too";
    EXPECT_TRUE(has(held, 'q'));
}

// --- the checker catches what it claims to ---------------------------------

// A level in progress with two enemies, bullets of both sides and a score,
// placed by hand far from the ship, so one quiet frame of play moves them all.
class Checker : public testing::Test {
protected:
    void SetUp() override {
        // The level has to start first: the hand-placed lists below then replace whatever the
        // start left in them.
        driver.frame(1000, {}, {support::key_down(keys::NUM_1)});
        game::Game& state = driver.game;
        state.enemies_list = {{100, 100.0, EnemyType::red, 2}, {300, 200.0, EnemyType::blue, 1}};
        state.enemy_bullets_list = {{600.0, 50.0, EnemyType::white}};
        state.player_bullets_list = {{500, 400, 0, -1}};
        // Enough for a row to take the 50 of an amulet and still leave a score that is not
        // negative.
        state.score_num = 100;
        // Taken after the placing and before the quiet frame, so that `before` and the driver's
        // game are exactly one frame apart.
        before = support::StateSnapshot::of(state, game::shop_state);
        driver.frame(1016);
    }

    // Judges the state alone first, and the step from `before` only when that finds nothing, so a
    // fault that breaks both is named by the state check. The state, the empty event list and the
    // time 1016 passed on describe the quiet frame of SetUp and must change with it.
    std::string judge() {
        std::string fault = support::check_state(driver.game, game::shop_state);
        if (fault.empty()) {
            fault = support::check_transition(before, driver.game, game::shop_state,
                                              game::GameState::playing, {}, 1016);
        }
        return fault;
    }

    support::Driver driver;
    // Tests may edit this or take it again, to make the frame they judge begin elsewhere.
    support::StateSnapshot before;
};

// The baseline for the fault tables: with the untouched frame accepted, a complaint in a row comes
// from that row's change.
TEST_F(Checker, AcceptsAnUntouchedFrame) { EXPECT_EQ(judge(), ""); }

struct FaultCase {
    const char* name;
    // Run after the quiet frame, so the change looks like something that frame did.
    std::function<void(game::Game&, game::ShopState&)> apply;
    const char* expected;  // a part of the message
};

// Checker is already a testing::Test, so the parameter comes from the interface alone;
// TestWithParam would bring in a second Test base.
class CheckerFaultTest : public Checker, public testing::WithParamInterface<FaultCase> {};

TEST_P(CheckerFaultTest, NamesTheBrokenRule) {
    GetParam().apply(driver.game, game::shop_state);
    const std::string fault = judge();
    // An empty message fails here too, since no expected text is empty in this table.
    EXPECT_NE(fault.find(GetParam().expected), std::string::npos) << "got: " << fault;
}

using Game = game::Game;
using ShopState = game::ShopState;

// Most rows are built to leave the other rules intact. x = 760 and y = -9 are still on the ship's
// grid, so only the bounds can object. Moving x by 14 from 375 gives 389, on the grid and in
// bounds, so only the comparison with `before` shows the jump.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckerFaultTest,
    testing::Values(
        FaultCase{"ship_off_grid", [](Game& state, ShopState&) { state.game_player.x += 1; }, "off its grid"},
        FaultCase{"ship_beyond_right", [](Game& state, ShopState&) { state.game_player.x = 760; }, "out of bounds"},
        FaultCase{"ship_above_top", [](Game& state, ShopState&) { state.game_player.y = -9; }, "out of bounds"},
        FaultCase{"ship_grew", [](Game& state, ShopState&) { state.game_player.w = 51; }, "size or speed"},
        FaultCase{"ship_faster", [](Game& state, ShopState&) { state.game_player.speed = 8; }, "size or speed"},
        FaultCase{"no_direction", [](Game& state, ShopState&) { state.game_player.current_dir = game::Direction(7); },
              "current_dir"},
        FaultCase{"eleven_amulets", [](Game&, ShopState& shop) { shop.amulet_num = 11; }, "amulet_num 11"},
        FaultCase{"negative_amulets", [](Game&, ShopState& shop) { shop.amulet_num = -1; }, "amulet_num -1"},
        FaultCase{"eleven_hp", [](Game&, ShopState& shop) { shop.hp_num = 11; }, "hp_num 11 outside"},
        FaultCase{"no_hp_in_play", [](Game&, ShopState& shop) { shop.hp_num = 0; }, "hp_num 0 during play"},
        FaultCase{"shop_after_game", [](Game& state, ShopState& shop) { state.game_active_flag = false; shop.shop_open = true; },
              "shop_open"},
        FaultCase{"active_without_level", [](Game& state, ShopState&) { state.current_level_num = 0; },
              "game_active_flag"},
        FaultCase{"negative_score", [](Game& state, ShopState&) { state.score_num = -5; }, "score_num -5 outside"},
        FaultCase{"enemy_beyond_right", [](Game& state, ShopState&) { state.enemies_list[0].x = 761; }, "0..760"},
        FaultCase{"enemy_overhealed", [](Game& state, ShopState&) { state.enemies_list[0].hp = 3; }, "outside 1..2"},
        FaultCase{"enemy_dead_but_listed", [](Game& state, ShopState&) { state.enemies_list[1].hp = 0; }, "outside 1..1"},
        FaultCase{"bullet_without_step", [](Game& state, ShopState&) { state.player_bullets_list[0].dy = 0; }, "step"},
        FaultCase{"ship_jumped", [](Game& state, ShopState&) { state.game_player.x += 14; }, "jumped"},
        FaultCase{"enemies_swapped",
              [](Game& state, ShopState&) { std::swap(state.enemies_list[0], state.enemies_list[1]); }, "new enemy"},
        FaultCase{"spawn_at_front", [](Game& state, ShopState&) {
                  // The enemy itself is a valid newcomer; only its place is wrong, since newcomers
                  // belong behind the older enemies.
                  state.enemies_list.insert(state.enemies_list.begin(), {200, -29.0, EnemyType::red, 2});
              }, "creation order"},
        FaultCase{"enemy_fell_too_far", [](Game& state, ShopState&) { state.enemies_list[1].y += 1; }, "new enemy"},
        FaultCase{"two_spawns", [](Game& state, ShopState&) {
                  // Each of the two would pass as a spawn on its own; it is the pair in one frame
                  // that breaks the rule.
                  state.enemies_list.push_back({10, -29.0, EnemyType::red, 2});
                  state.enemies_list.push_back({20, -29.0, EnemyType::red, 2});
              }, "grew by 2"},
        FaultCase{"bullet_from_nowhere", [](Game& state, ShopState&) { state.player_bullets_list.push_back({1, 1, 1, 0}); },
              "presses of Space"},
        FaultCase{"pink_shoots", [](Game& state, ShopState&) {
                  state.enemy_bullets_list.push_back({10.0, 10.0, EnemyType::pink});
              }, "cannot shoot"},
        FaultCase{"score_from_nothing", [](Game& state, ShopState&) { state.score_num += 10; }, "score went"},
        FaultCase{"purchase_without_b", [](Game& state, ShopState& shop) {
                  // The sums are those of a real purchase, 100 to 50 points for one more amulet,
                  // so the missing press of B is all that is left to find.
                  state.score_num -= 50;
                  ++shop.amulet_num;
              }, "amulets change only by"},
        FaultCase{"kill_not_scored", [](Game& state, ShopState&) { state.enemies_list.pop_back(); }, "score went"}),
    [](const auto& info) { return std::string(info.param.name); });

// The ship's reach: from (375, 285) in steps of 7 it stays on x mod 7 = 4 and
// y mod 7 = 5, within -3..753 and -2..572.
TEST(CheckerShipReach, AcceptsTheExtremesAndNothingBeyond) {
    // The rows at -10, 760, -9 and 579 lie one full step past an extreme, still on the grid, so
    // the bounds must catch them. -2 and -1 are in bounds but off the grid. 754 and 573 break both
    // rules, and the message must name the grid.
    const struct {
        int x;
        int y;
        const char* fault;  // a part of the message, or "" when accepted
    } cases[] = {
        {-3, 285, ""},          {753, 285, ""},          {375, -2, ""},
        {375, 572, ""},         {-3, -2, ""},            {753, 572, ""},
        {-10, 285, "out of bounds"}, {760, 285, "out of bounds"}, {375, -9, "out of bounds"},
        {375, 579, "out of bounds"}, {-2, 285, "off its grid"},  {375, -1, "off its grid"},
        {754, 285, "off its grid"},  {375, 573, "off its grid"},
    };
    support::Driver driver;
    driver.frame(1000, {}, {support::key_down(keys::NUM_1)});
    for (const auto& c : cases) {
        SCOPED_TRACE("ship at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        // Placed directly and judged without running a frame, so no movement rule comes into it.
        driver.game.game_player.x = c.x;
        driver.game.game_player.y = c.y;
        const std::string fault = support::check_state(driver.game, game::shop_state);
        // An empty expectation needs its own branch: searching for "" succeeds in any message and
        // would accept every fault.
        if (*c.fault == '\0') {
            EXPECT_EQ(fault, "");
        } else {
            EXPECT_NE(fault.find(c.fault), std::string::npos) << "got: " << fault;
        }
    }
}

// The rules that must let the real game through: a kill scores exactly its
// kind's score, and a level start from the game-over screen starts afresh.
TEST_F(Checker, AcceptsAKillScoredByItsKind) {
    // A bullet that met the blue one (1 hp, at y 201 after its fall) went
    // with it, and the blue's 20 points came.
    auto& bullets = before.game.player_bullets_list;
    // The extra bullet exists only in `before`, so to the checker it vanished during the frame.
    // Its step of 10 takes it from y 225 to 215, with the blue one at 201. At the front of the
    // list, it leaves the surviving bullet's order unchanged.
    bullets.insert(bullets.begin(), {310, 225, 0, -1});
    game::Game& state = driver.game;
    // The blue one is last in the list, so this removes it and leaves the red one; the score goes
    // from 100 to 120.
    state.enemies_list.pop_back();
    state.score_num += 20;
    EXPECT_EQ(judge(), "");
}

// What a frame's keys and its hit do, each against the one rule it breaks
// when the frame gets it wrong.
struct KeyedFaultCase {
    const char* name;
    // Sent as key-down events in this order, not as held keys, so the ship stays where it is.
    std::vector<platform::KeyCode> keys;
    std::function<void(Game&, ShopState&)> apply;  // to the state the frame left
    const char* expected;                           // a part of the message, "" to accept
};

class CheckerKeyedFaultTest : public Checker, public testing::WithParamInterface<KeyedFaultCase> {};

TEST_P(CheckerKeyedFaultTest, NamesTheBrokenRule) {
    const KeyedFaultCase& c = GetParam();
    // Two hit points and an amulet, so that X and a hit both have something to take.
    game::shop_state.hp_num = 2;
    game::shop_state.amulet_num = 1;
    // Replaces the snapshot from SetUp: the frame judged here runs from 1016 to 1032, and the hit
    // points and amulet just set must count as its starting values.
    before = support::StateSnapshot::of(driver.game, game::shop_state);
    std::vector<platform::Event> events;
    for (platform::KeyCode key : c.keys) events.push_back(support::key_down(key));
    // The real frame handles the keys first; the row then falsifies its result. The state it
    // returns goes to the checker with the same events and time.
    const game::GameState updated = driver.frame(1032, {}, events);
    c.apply(driver.game, game::shop_state);
    std::string fault = support::check_state(driver.game, game::shop_state);
    if (fault.empty()) {
        fault = support::check_transition(before, driver.game, game::shop_state, updated, events,
                                          1032);
    }
    if (*c.expected == '\0') {
        EXPECT_EQ(fault, "");
    } else {
        EXPECT_NE(fault.find(c.expected), std::string::npos) << "got: " << fault;
    }
}

// Rows with an empty expectation show that the same keys pass when the frame is left alone, so the
// row after each one fails by its change only.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckerKeyedFaultTest,
    testing::Values(
        KeyedFaultCase{"space_fires_up", {keys::SPACE}, [](Game&, ShopState&) {}, ""},
        KeyedFaultCase{"shot_fired_backwards", {keys::SPACE},
                       [](Game& state, ShopState&) {
                           // The new shot is last, behind the one placed in SetUp.
                           game::PlayerBullet& shot = state.player_bullets_list.back();
                           // Makes it the shot of a ship facing down. 30 is the distance between
                           // the two muzzles, 278 and 308 at the start position, and 20 undoes one
                           // step of 10 and takes it the other way: 268 becomes 318.
                           shot = {shot.x, shot.y + 30 + 20, 0, 1};
                       },
                       "muzzle"},
        KeyedFaultCase{"x_with_an_amulet", {keys::X}, [](Game&, ShopState&) {}, ""},
        KeyedFaultCase{"amulet_gives_no_hit_point", {keys::X},
                       [](Game&, ShopState& shop) { --shop.hp_num; }, "hit points and amulets"},
        KeyedFaultCase{"hit_point_from_nothing", {}, [](Game&, ShopState& shop) { ++shop.hp_num; },
                       "hit points and amulets"},
        KeyedFaultCase{"hit_costs_no_hit_point", {},
                       [](Game& state, ShopState&) {
                           // Everything a hit does except its cost: it is stamped with this
                           // frame's time and the field is emptied, but the hit points stay at 2.
                           state.hit_happened = 1032;
                           state.enemies_list.clear();
                           state.enemy_bullets_list.clear();
                           state.player_bullets_list.clear();
                       },
                       "hit points and amulets"},
        KeyedFaultCase{"hit_leaves_the_field", {},
                       [](Game& state, ShopState& shop) {
                           // The reverse of the row above: the hit point is paid, 2 to 1, but
                           // enemies and bullets stay.
                           state.hit_happened = 1032;
                           shop.hp_num = 1;
                       },
                       "empties the field"},
        KeyedFaultCase{"spawn_too_soon", {},
                       [](Game& state, ShopState&) {
                           // Timer and newcomer agree with each other, so only the interval can
                           // object: the level is just 32 ms old.
                           state.enemy_spawn_timer_num = 1032;
                           state.enemies_list.push_back({50, -29.0, EnemyType::red, 2});
                       },
                       "spawn interval"},
        KeyedFaultCase{"volley_too_soon", {},
                       [](Game& state, ShopState&) { state.enemy_shoot_timer_num = 1032; },
                       "fire interval"},
        KeyedFaultCase{"enemy_did_not_fall", {},
                       [](Game& state, ShopState&) { state.enemies_list[0].y -= 1.0; },
                       "enemies fall every frame"},
        KeyedFaultCase{"bullet_not_used_up", {},
                       [](Game& state, ShopState&) {
                           // The same kill as in AcceptsAKillScoredByItsKind, but no bullet has
                           // gone missing for it.
                           state.enemies_list.pop_back();
                           state.score_num += 20;
                       },
                       "a hit uses up its bullet"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first frame of a level starts with 1 hit point and no amulet, whatever
// the game before it left.
TEST_F(Checker, NamesALevelStartThatKeepsTheHitPoints) {
    game::Game& state = driver.game;
    // With the flag down and no hit points, the snapshot shows a lost game, which is where the
    // level start has to come from.
    state.game_active_flag = false;
    game::shop_state.hp_num = 0;
    before = support::StateSnapshot::of(state, game::shop_state);
    // The order matters: R leaves the game-over screen, and only then can 2 start a level, all
    // within one frame.
    const std::vector<platform::Event> events{support::key_down(keys::R),
                                              support::key_down(keys::NUM_2)};
    const game::GameState updated = driver.frame(1032, {}, events);
    ASSERT_EQ(updated, game::GameState::playing);
    // Set after the frame, over the fresh value of 1. Three hit points are allowed in play, so it
    // is the transition check that has to notice them.
    game::shop_state.hp_num = 3;
    const std::string fault =
        support::check_transition(before, state, game::shop_state, updated, events, 1032);
    EXPECT_NE(fault.find("hit points and amulets"), std::string::npos) << "got: " << fault;
}

// The counterpart of the test above, with the frame's result left as it is: the emptied lists and
// new score of a fresh level must not be taken for faults.
TEST_F(Checker, AcceptsALevelStartFromGameOver) {
    game::Game& state = driver.game;
    state.game_active_flag = false;
    // Has to come after the flag is lowered and before the frame, or the checker would see no game
    // over to start from.
    before = support::StateSnapshot::of(state, game::shop_state);
    const std::vector<platform::Event> events{support::key_down(keys::R),
                                              support::key_down(keys::NUM_2)};
    const game::GameState updated = driver.frame(1032, {}, events);
    ASSERT_EQ(updated, game::GameState::playing);
    EXPECT_EQ(support::check_transition(before, state, game::shop_state, updated, events, 1032),
              "");
}

}  // namespace

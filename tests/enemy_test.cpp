// SPDX-License-Identifier: MIT
// Enemies: the spawn and fire timers, the random mix of kinds and places, the
// volleys, the three overlap tests, hits and health bars, and how a contact
// ends the enemy pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/enemy.hpp"
#include "game/shop.hpp"
#include "platform/hooks/hooks.hpp"
#include "support/headless.hpp"
#include "support/pixels.hpp"

namespace {

using game::Enemy;
using game::EnemyBullet;
using game::EnemyType;
using game::Millis;
using game::PlayerBullet;
using support::BLACK;
using support::BLUE;
using support::PINK;
using support::RED;
using support::WHITE;
using platform::Color;

// ---- Spawning --------------------------------------------------------------

struct SpawnCase {
    int level;
    Millis gap;  // frame time minus the spawn timer
    bool adds;
};

TEST(Spawn, AddsOneEnemyOnlyWhenMoreThanTheIntervalHasPassed) {
    const SpawnCase cases[] = {
        {1, 0, false},    {1, 1199, false}, {1, 1200, false}, {1, 1201, true},
        {2, 1000, false}, {2, 1001, true},  {3, 800, false},  {3, 801, true},
        // However long the gap, one call adds exactly one.
        {1, 5000, true},  {3, 1'000'000, true},
    };
    for (const SpawnCase& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", gap " + std::to_string(c.gap));
        platform::Random random = platform::random_from_seed(42);
        const platform::Random before = random;
        const Enemy old{123, 456.5, EnemyType::blue, 1};
        std::vector<Enemy> enemies{old};
        constexpr Millis timer = 10'000;
        const Millis now = timer + c.gap;
        const Millis result = game::spawn_enemy(now, timer, c.level, enemies, random);
        ASSERT_EQ(enemies.size(), c.adds ? 2u : 1u);
        EXPECT_EQ(enemies.front(), old);
        if (!c.adds) {
            EXPECT_EQ(result, timer);
            EXPECT_TRUE(random.engine == before.engine) << "drew from the source without a spawn";
            continue;
        }
        EXPECT_EQ(result, now);
        const Enemy& added = enemies.back();
        EXPECT_EQ(added.y, -30.0);
        EXPECT_GE(added.x, 0);
        EXPECT_LE(added.x, 760);
        EXPECT_EQ(added.hp, added.type == EnemyType::red ? 2 : 1);
        // The timer restarts from this call, so a second call now adds nothing.
        EXPECT_EQ(game::spawn_enemy(now, result, c.level, enemies, random), now);
        EXPECT_EQ(enemies.size(), 2u);
    }
}

// Golden spawns, fixed once from seed 2024: the type is drawn first (one
// weighted choice over the level's weights), then x (uniform over 0..760).
// Both levels see the same raw draws, so x is the same and only the weights
// tell the types apart; drawn in the other order, every x and type differ.
struct Spawned {
    EnemyType type;
    int x;
};

struct GoldenSpawns {
    int level;
    std::array<Spawned, 8> spawns;
};

const GoldenSpawns GOLDEN_SPAWNS[] = {
    {1, {{{EnemyType::blue, 193}, {EnemyType::red, 214}, {EnemyType::red, 651},
          {EnemyType::pink, 78}, {EnemyType::red, 124}, {EnemyType::red, 695},
          {EnemyType::pink, 509}, {EnemyType::red, 545}}}},
    {3, {{{EnemyType::blue, 193}, {EnemyType::red, 214}, {EnemyType::blue, 651},
          {EnemyType::white, 78}, {EnemyType::blue, 124}, {EnemyType::red, 695},
          {EnemyType::pink, 509}, {EnemyType::red, 545}}}},
};

TEST(Spawn, DrawsTheTypeFirstThenX) {
    for (const GoldenSpawns& golden : GOLDEN_SPAWNS) {
        platform::Random random = platform::random_from_seed(2024);
        std::vector<Enemy> enemies;
        Millis timer = 0;
        for (const Spawned& expected : golden.spawns) {
            timer = game::spawn_enemy(timer + 5000, timer, golden.level, enemies, random);
            ASSERT_FALSE(enemies.empty());
            SCOPED_TRACE("level " + std::to_string(golden.level) + ", spawn " +
                         std::to_string(enemies.size()));
            EXPECT_EQ(enemies.back().type, expected.type);
            EXPECT_EQ(enemies.back().x, expected.x);
        }
        ASSERT_EQ(enemies.size(), golden.spawns.size());
        // Two draws per spawn and no more.
        std::mt19937_64 raw(2024);
        raw.discard(2 * golden.spawns.size());
        EXPECT_TRUE(random.engine == raw) << "level " << golden.level;
    }
}

// Statistical tolerance of the shares: N = 100000 spawns per level, and each
// share must lie within 5 standard deviations of its binomial share p,
// sd = sqrt(p (1 - p) / N) (0.0015 for p = 2/5, 0.00095 for p = 1/10). A
// correct source misses that by chance with odds below 1 in 10^6 per share,
// so the test does not hang on the seed chosen; yet a weight off by one
// (a share off by 1/10, some 60 sd) or a wrong order of the names fails it.
constexpr int DRAWS = 100'000;

double tolerance(double p) { return 5.0 * std::sqrt(p * (1.0 - p) / DRAWS); }

struct ShareCase {
    int level;
    std::uint64_t seed;
    std::array<double, 4> shares;  // red, blue, white, pink
};

TEST(Spawn, KindsAndPlacesFollowTheLevelTable) {
    const ShareCase cases[] = {
        {1, 1, {0.4, 0.1, 0.1, 0.4}},
        {1, 77, {0.4, 0.1, 0.1, 0.4}},
        {2, 5, {0.3, 0.2, 0.2, 0.3}},
        {3, 9, {0.2, 0.3, 0.3, 0.2}},
    };
    for (const ShareCase& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", seed " + std::to_string(c.seed));
        platform::Random random = platform::random_from_seed(c.seed);
        std::array<int, 4> counts{};
        int lowest = 1000;
        int highest = -1000;
        double x_sum = 0;
        std::vector<Enemy> enemies;
        Millis timer = 0;
        const auto step = static_cast<Millis>(game::LEVELS(c.level).spawn_interval) + 1;
        for (int i = 0; i < DRAWS; ++i) {
            enemies.clear();
            timer = game::spawn_enemy(timer + step, timer, c.level, enemies, random);
            ASSERT_EQ(enemies.size(), 1u);
            ++counts[static_cast<std::size_t>(enemies[0].type)];
            lowest = std::min(lowest, enemies[0].x);
            highest = std::max(highest, enemies[0].x);
            x_sum += enemies[0].x;
        }
        EXPECT_EQ(lowest, 0);
        EXPECT_EQ(highest, 760);
        // x is uniform over 761 values: mean 380, sd of the mean 219.7 / sqrt(N).
        EXPECT_NEAR(x_sum / DRAWS, 380.0, 5.0 * 219.7 / std::sqrt(double{DRAWS}));
        for (std::size_t t = 0; t < 4; ++t) {
            SCOPED_TRACE(std::string(game::enemy_type_name(game::ALL_ENEMY_TYPES[t])));
            EXPECT_NEAR(double(counts[t]) / DRAWS, c.shares[t], tolerance(c.shares[t]));
        }
        const double shooters = double(counts[1] + counts[2]) / DRAWS;
        const double expected = c.shares[1] + c.shares[2];
        EXPECT_NEAR(shooters, expected, tolerance(expected));
    }
}

// ---- Fire ------------------------------------------------------------------

struct FireCase {
    const char* name;
    std::vector<Enemy> enemies;
    Millis gap;  // frame time minus the fire timer
    std::vector<EnemyBullet> volley;
};

TEST(Fire, TheFirstEnemyThatMayFireFiresOneVolley) {
    const Enemy white_760{760, 50.5, EnemyType::white, 1};
    const Enemy blue_0{0, 100.0, EnemyType::blue, 1};
    const Enemy red{300, 10.0, EnemyType::red, 2};
    const Enemy pink{400, 20.0, EnemyType::pink, 1};
    const FireCase cases[] = {
        {"white at exactly 1000", {white_760}, 1000, {}},
        {"white at 1001", {white_760}, 1001, {{778.0, 80.5, EnemyType::white}}},
        {"blue at exactly 1500", {blue_0}, 1500, {}},
        {"blue at 1001", {blue_0}, 1001, {}},
        {"blue at 1501", {blue_0}, 1501, {{13.0, 130.0, EnemyType::blue}, {23.0, 130.0, EnemyType::blue}}},
        {"just spawned", {{100, -30.0, EnemyType::white, 1}}, 1001, {{118.0, 0.0, EnemyType::white}}},
        {"below the window", {{100, 590.0, EnemyType::white, 1}}, 1001, {{118.0, 620.0, EnemyType::white}}},
        {"empty list", {}, 1'000'000, {}},
        {"no shooters", {red, pink}, 1'000'000, {}},
        {"blue first, past both", {red, blue_0, white_760}, 1501,
         {{13.0, 130.0, EnemyType::blue}, {23.0, 130.0, EnemyType::blue}}},
        {"blue first, past white only", {pink, blue_0, white_760}, 1200,
         {{778.0, 80.5, EnemyType::white}}},
        {"two whites", {{10, 5.0, EnemyType::white, 1}, white_760}, 1001,
         {{28.0, 35.0, EnemyType::white}}},
    };
    for (const FireCase& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr Millis timer = 3000;
        const EnemyBullet earlier{1.0, 2.0, EnemyType::blue};
        std::vector<EnemyBullet> bullets{earlier};
        const std::vector<Enemy> enemies_before = c.enemies;
        const Millis result = game::enemy_shoot(timer + c.gap, timer, c.enemies, bullets);
        EXPECT_EQ(result, c.volley.empty() ? timer : timer + c.gap);
        std::vector<EnemyBullet> expected{earlier};
        expected.insert(expected.end(), c.volley.begin(), c.volley.end());
        EXPECT_EQ(bullets, expected);
        EXPECT_EQ(c.enemies, enemies_before);
    }
}

TEST(Fire, WithAWhitePresentABlueNeverFires) {
    // The blue stands first in the list, yet every volley comes from the
    // white: the shared timer is renewed before 1500 ms can pass. Frames come
    // every 16 or 17 ms, as at 60 per second.
    const std::vector<Enemy> enemies{{0, 100.0, EnemyType::blue, 1}, {500, 100.0, EnemyType::white, 1}};
    std::vector<EnemyBullet> bullets;
    Millis timer = 0;
    Millis last_volley = 0;
    int volleys = 0;
    for (Millis now = 16, step = 0; now < 120'000; now += 16 + (step++ % 3 == 0)) {
        const std::size_t before = bullets.size();
        timer = game::enemy_shoot(now, timer, enemies, bullets);
        if (bullets.size() == before) continue;
        ++volleys;
        ASSERT_EQ(bullets.size(), before + 1);
        EXPECT_EQ(bullets.back().type, EnemyType::white);
        EXPECT_GT(now - last_volley, 1000u);
        EXPECT_LE(now - last_volley, 1017u);
        last_volley = now;
    }
    EXPECT_GT(volleys, 100);

    // Once the white is gone the blue takes over, more than 1500 ms apart.
    const std::vector<Enemy> blue_only{enemies[0]};
    int blue_volleys = 0;
    for (Millis now = last_volley + 16; now < last_volley + 20'000; now += 16) {
        const std::size_t before = bullets.size();
        const Millis previous = timer;
        timer = game::enemy_shoot(now, timer, blue_only, bullets);
        if (bullets.size() == before) continue;
        ++blue_volleys;
        EXPECT_EQ(bullets.size(), before + 2);
        EXPECT_EQ(bullets.back().type, EnemyType::blue);
        EXPECT_GT(now - previous, 1500u);
    }
    EXPECT_GT(blue_volleys, 5);
}

// ---- The enemy pass ----------------------------------------------------------

class EnemyPass : public ::testing::Test {
protected:
    void SetUp() override {
        screen.clear();
        // Far from everything the cases place, unless a case moves it.
        player.x = 600;
        player.y = 500;
    }

    game::EnemyPassResult pass(int level = 1, int score = 0) {
        return game::update_enemies(screen, level, enemies, player_bullets, player, enemy_bullets,
                                    score);
    }

    platform::Frame screen = (support::layer(), platform::Frame::offscreen(game::SCREEN_W, game::SCREEN_H));
    std::vector<Enemy> enemies;
    std::vector<PlayerBullet> player_bullets;
    std::vector<EnemyBullet> enemy_bullets;
    game::Player player;
};

enum class Overlap { hit, contact, shot_contact };

struct OverlapCase {
    Overlap test;
    const char* side;
    double x;  // of the moving box: the bullet, the player or the enemy bullet
    double y;
    bool overlaps;
};

// A blue enemy starts at (100, 199) and falls 1 px on level 1, so every test
// meets its box at x 100..139, y 200..229. The player is tested against enemy
// bullets at (300, 400), its box x 300..349, y 400..429.
const OverlapCase OVERLAP_CASES[] = {
    {Overlap::hit, "left, touching", 95, 205, false},
    {Overlap::hit, "left, 1 px in", 96, 205, true},
    {Overlap::hit, "right, touching", 140, 205, false},
    {Overlap::hit, "right, 1 px in", 139, 205, true},
    {Overlap::hit, "top, touching", 110, 185, false},
    {Overlap::hit, "top, 1 px in", 110, 186, true},
    {Overlap::hit, "bottom, touching", 110, 230, false},
    {Overlap::hit, "bottom, 1 px in", 110, 229, true},
    {Overlap::hit, "top-left corner, touching", 95, 185, false},
    {Overlap::hit, "top-left corner, 1 px in", 96, 186, true},
    {Overlap::hit, "bottom-right corner, touching", 140, 230, false},
    {Overlap::hit, "bottom-right corner, 1 px in", 139, 229, true},
    {Overlap::hit, "edge touching, far side inside", 95, 230, false},
    {Overlap::contact, "left, touching", 50, 200, false},
    {Overlap::contact, "left, 1 px in", 51, 200, true},
    {Overlap::contact, "right, touching", 140, 200, false},
    {Overlap::contact, "right, 1 px in", 139, 200, true},
    {Overlap::contact, "above, touching", 100, 170, false},
    {Overlap::contact, "above, 1 px in", 100, 171, true},
    {Overlap::contact, "below, touching", 100, 230, false},
    {Overlap::contact, "below, 1 px in", 100, 229, true},
    {Overlap::contact, "top-right corner, touching", 140, 170, false},
    {Overlap::contact, "top-right corner, 1 px in", 139, 171, true},
    {Overlap::contact, "bottom-left corner, touching", 50, 230, false},
    {Overlap::contact, "bottom-left corner, 1 px in", 51, 229, true},
    {Overlap::shot_contact, "left, touching", 295, 410, false},
    {Overlap::shot_contact, "left, half a pixel in", 295.5, 410, true},
    {Overlap::shot_contact, "left, 1 px in", 296, 410, true},
    {Overlap::shot_contact, "right, touching", 350, 410, false},
    {Overlap::shot_contact, "right, 1 px in", 349, 410, true},
    {Overlap::shot_contact, "above, touching", 320, 385, false},
    {Overlap::shot_contact, "above, half a pixel in", 320, 385.5, true},
    {Overlap::shot_contact, "above, 1 px in", 320, 386, true},
    {Overlap::shot_contact, "below, touching", 320, 430, false},
    {Overlap::shot_contact, "below, 1 px in", 320, 429, true},
    {Overlap::shot_contact, "top-left corner, touching", 295, 385, false},
    {Overlap::shot_contact, "bottom-right corner, 1 px in", 349, 429, true},
};

class OverlapTest : public EnemyPass, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(OverlapTest, TouchingIsNoOverlap) {
    const OverlapCase& c = GetParam();
    const Enemy blue{100, 199.0, EnemyType::blue, 1};
    switch (c.test) {
    case Overlap::hit: {
        enemies = {blue};
        player_bullets = {{static_cast<int>(c.x), static_cast<int>(c.y), 0, -1}};
        const auto result = pass();
        EXPECT_FALSE(result.game_over);
        EXPECT_EQ(result.score, c.overlaps ? 20 : 0);
        EXPECT_EQ(enemies.empty(), c.overlaps);
        EXPECT_EQ(player_bullets.empty(), c.overlaps);
        break;
    }
    case Overlap::contact: {
        enemies = {blue};
        player.x = static_cast<int>(c.x);
        player.y = static_cast<int>(c.y);
        const auto result = pass();
        EXPECT_EQ(result.game_over, c.overlaps);
        EXPECT_EQ(result.score, 0);
        ASSERT_EQ(enemies.size(), 1u) << "a touching enemy stays";
        break;
    }
    case Overlap::shot_contact: {
        player.x = 300;
        player.y = 400;
        enemy_bullets = {{c.x, c.y, EnemyType::white}};
        const auto result = pass();
        EXPECT_EQ(result.game_over, c.overlaps);
        EXPECT_EQ(enemy_bullets.size(), 1u) << "a shot is never removed here";
        break;
    }
    }
}

std::string overlap_case_name(const ::testing::TestParamInfo<OverlapCase>& info) {
    constexpr std::array<const char*, 3> kinds{"hit", "contact", "shot"};
    std::string name =
        std::string(kinds[static_cast<std::size_t>(info.param.test)]) + "_" + info.param.side;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, OverlapTest, ::testing::ValuesIn(OVERLAP_CASES),
                         overlap_case_name);

// Each kind is drawn in its own colour; only a red enemy, whose health is
// above 1, has a bar over it, 3 rows high from 5 rows above its body, 40
// pixels wide at 2 of 2 and 20 at 1 of 2. Nothing else is drawn: above a
// blue, a white or a pink enemy the rows stay black.
TEST_F(EnemyPass, OnlyARedEnemyHasAHealthBar) {
    const struct {
        EnemyType type;
        int hp;
        double y;      // before the move on level 1
        int body_top;  // the first row of its body after the move
        Color colour;
        int bar;       // the bar's width, 0 for none
    } cases[] = {
        {EnemyType::red, 2, 199.0, 200, RED, 40},   {EnemyType::red, 1, 199.0, 200, RED, 20},
        {EnemyType::blue, 1, 199.0, 200, BLUE, 0},  {EnemyType::white, 1, 198.5, 200, WHITE, 0},
        {EnemyType::pink, 1, 199.0, 199, PINK, 0},  // at 199.8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(game::enemy_type_name(c.type)) + " with hp " + std::to_string(c.hp));
        screen.clear();
        enemies = {{100, c.y, c.type, c.hp}};
        pass();
        EXPECT_TRUE(support::all_of(screen, c.colour, 100, c.body_top, 140, c.body_top + 30));
        if (c.bar > 0) {
            EXPECT_TRUE(support::all_of(screen, RED, 100, c.body_top - 5, 100 + c.bar, c.body_top - 2));
        }
        const int drawn = game::SCREEN_W * game::SCREEN_H - support::count_colour(screen, BLACK);
        EXPECT_EQ(drawn, 40 * 30 + c.bar * 3) << "pixels drawn besides the body and its bar";
    }
}

TEST_F(EnemyPass, OneBulletNeverHitsTwoEnemies) {
    // Two blue enemies on the same spot; each bullet takes at most one.
    const struct {
        int bullets;
        int score;
        std::size_t left_standing;
    } cases[] = {{1, 20, 1}, {2, 40, 0}, {3, 40, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bullets) + " bullets");
        enemies = {{100, 199.0, EnemyType::blue, 1}, {100, 199.0, EnemyType::blue, 1}};
        player_bullets.assign(static_cast<std::size_t>(c.bullets), PlayerBullet{110, 205, 0, -1});
        const auto result = pass();
        EXPECT_EQ(result.score, c.score);
        EXPECT_EQ(enemies.size(), c.left_standing);
        EXPECT_EQ(player_bullets.size(), static_cast<std::size_t>(std::max(0, c.bullets - 2)));
    }
}

TEST_F(EnemyPass, RedNeedsHitsInTwoFramesAndItsBarShrinks) {
    enemies = {{100, 199.0, EnemyType::red, 2}};
    const PlayerBullet first{110, 205, 0, -1};
    const PlayerBullet second{120, 205, 0, -1};
    player_bullets = {first, second};

    // Frame 1: the earlier bullet hits, the later one stays in flight. The bar
    // was drawn before the hit, at full width, 5 px above the body.
    auto result = pass();
    EXPECT_EQ(result.score, 0);
    ASSERT_EQ(enemies.size(), 1u);
    EXPECT_EQ(enemies[0].hp, 1);
    EXPECT_EQ(player_bullets, std::vector<PlayerBullet>{second});
    for (int row : {195, 196, 197}) EXPECT_EQ(support::run_of(screen, RED, 100, row), 40) << "row " << row;
    EXPECT_EQ(platform::pixel(screen, 100, 198), BLACK);
    EXPECT_EQ(platform::pixel(screen, 100, 194), BLACK);

    // Frame 2: drawn at 1 of 2 the bar is 20 px; the bullet still inside
    // destroys it now, and only now the 10 points come.
    screen.clear();
    result = pass(1, 100);
    EXPECT_EQ(result.score, 110);
    EXPECT_TRUE(enemies.empty());
    EXPECT_TRUE(player_bullets.empty());
    for (int row : {196, 197, 198}) {
        EXPECT_EQ(support::run_of(screen, RED, 100, row), 20) << "row " << row;
        EXPECT_EQ(platform::pixel(screen, 120, row), BLACK);
    }
    EXPECT_EQ(support::run_of(screen, RED, 100, 201), 40) << "the body";
}

TEST_F(EnemyPass, AnEnemyHitThisFrameIsNotTestedForContact) {
    // Enemies over the ship at (300, 300); a bullet, when there, lies in them.
    const struct {
        const char* name;
        Enemy enemy;
        bool bullet;
        bool contact;
        std::size_t left;
        int score;
    } cases[] = {
        {"red hit, survives", {300, 299.0, EnemyType::red, 2}, true, false, 1, 0},
        {"red not hit", {300, 299.0, EnemyType::red, 1}, false, true, 1, 0},
        {"blue hit, destroyed", {300, 299.0, EnemyType::blue, 1}, true, false, 0, 20},
        {"blue not hit", {300, 299.0, EnemyType::blue, 1}, false, true, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        player.x = 300;
        player.y = 300;
        enemies = {c.enemy};
        player_bullets.clear();
        if (c.bullet) player_bullets = {{310, 305, 0, -1}};
        const auto result = pass();
        EXPECT_EQ(result.game_over, c.contact);
        EXPECT_EQ(enemies.size(), c.left);
        EXPECT_EQ(result.score, c.score);
    }
    // The red that survived its hit still lies on the ship: the next frame,
    // with no bullet in it, brings the contact.
    enemies = {{300, 299.0, EnemyType::red, 2}};
    player_bullets = {{310, 305, 0, -1}};
    EXPECT_FALSE(pass().game_over);
    EXPECT_TRUE(pass().game_over);
}

struct BottomCase {
    const char* name;
    EnemyType type;
    double y;  // before the move
    bool bullet;
    bool player_there;
    bool stays;
    int score;
    bool contact;
};

TEST_F(EnemyPass, AnEnemyAtExactly600StaysAndIsTested) {
    const BottomCase cases[] = {
        {"blue to 600", EnemyType::blue, 599.0, false, false, true, 0, false},
        {"white to 600", EnemyType::white, 598.5, false, false, true, 0, false},
        {"blue to 600, hit", EnemyType::blue, 599.0, true, false, false, 20, false},
        {"blue to 600, on the player", EnemyType::blue, 599.0, false, true, true, 0, true},
        {"blue to 601", EnemyType::blue, 600.0, false, false, false, 0, false},
        {"blue to 601, not hit", EnemyType::blue, 600.0, true, false, false, 0, false},
        {"blue to 601, not touching", EnemyType::blue, 600.0, false, true, false, 0, false},
    };
    for (const BottomCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        enemies = {{100, c.y, c.type, 1}};
        player_bullets.clear();
        if (c.bullet) player_bullets = {{110, 595, 0, -1}};
        if (c.player_there) {
            player.x = 100;
            player.y = 590;
        }
        const auto result = pass();
        EXPECT_EQ(enemies.size(), c.stays ? 1u : 0u);
        EXPECT_EQ(result.score, c.score);
        EXPECT_EQ(result.game_over, c.contact);
        EXPECT_EQ(player_bullets.size(), c.bullet && c.score == 0 ? 1u : 0u);
    }
}

TEST_F(EnemyPass, AContactEndsThePass) {
    player.x = 300;
    player.y = 300;
    const Enemy before{100, 99.0, EnemyType::blue, 1};   // hit, so destroyed
    const Enemy toucher{300, 299.0, EnemyType::pink, 1}; // falls 0.8 onto the player
    const Enemy after{600, 99.0, EnemyType::white, 1};   // never reached
    enemies = {before, toucher, after};
    player_bullets = {{110, 105, 0, -1}, {610, 105, 0, -1}};
    enemy_bullets = {{320.0, 310.0, EnemyType::white}};
    const auto result = pass(1, 5);
    EXPECT_TRUE(result.game_over);
    EXPECT_EQ(result.score, 25);
    ASSERT_EQ(enemies.size(), 2u);
    EXPECT_DOUBLE_EQ(enemies[0].y, 299.8);
    EXPECT_EQ(enemies[1], after) << "moved or hit after the contact";
    EXPECT_EQ(player_bullets, (std::vector<PlayerBullet>{{610, 105, 0, -1}}));
    // Drawn: the destroyed one and the toucher; not the one after.
    EXPECT_EQ(platform::pixel(screen, 120, 110), BLUE);
    EXPECT_EQ(platform::pixel(screen, 320, 310), PINK);
    EXPECT_TRUE(support::all_of(screen, BLACK, 600, 99, 640, 131));
}

struct OnPlayerCase {
    int enemies;
    int shots;
};

TEST(EnemyContact, EnemiesAndShotsOnThePlayerAtOnceCostOneHitPoint) {
    // The ship stands at (375, 285) after a level start; a pink placed at
    // (380, 280) and a white shot at (390, 280) both lie on it after moving.
    const OnPlayerCase cases[] = {{1, 1}, {0, 3}, {2, 0}, {2, 2}, {1, 0}, {0, 1}};
    for (const OnPlayerCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.enemies) + " enemies, " + std::to_string(c.shots) + " shots");
        support::Driver driver;
        driver.frame(1000, {}, {support::key_down(platform::keys::NUM_1)});
        game::shop_state.hp_num = 3;
        driver.game.enemies_list.assign(static_cast<std::size_t>(c.enemies),
                                        Enemy{380, 280.0, EnemyType::pink, 1});
        driver.game.enemy_bullets_list.assign(static_cast<std::size_t>(c.shots),
                                              EnemyBullet{390.0, 280.0, EnemyType::white});
        EXPECT_EQ(driver.frame(1016), game::GameState::playing);
        EXPECT_EQ(game::shop_state.hp_num, 2);
        EXPECT_EQ(driver.game.hit_happened, 1016u);
        EXPECT_TRUE(driver.game.enemies_list.empty());
        EXPECT_TRUE(driver.game.enemy_bullets_list.empty());
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// Every tuning value and table of the game, fixed at build time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/platform.hpp"

namespace game {

using platform::Color;
using platform::KeyCode;

// A reading of the game's clock, or a span of it, in whole milliseconds.
using Millis = std::uint64_t;

constexpr int SCREEN_W = 800;
constexpr int SCREEN_H = 600;
constexpr int FPS = 60;

constexpr Color WHITE{255, 255, 255};
constexpr Color RED{255, 0, 0};
constexpr Color GREEN{0, 255, 0};
constexpr Color BLUE{0, 0, 255};
constexpr Color PINK{255, 192, 203};
constexpr Color YELLOW{255, 255, 0};
constexpr Color GRAY{128, 128, 128};

constexpr int PLAYER_W = 50;
constexpr int PLAYER_H = 30;
constexpr int PLAYER_SPEED = 7;
constexpr int BULLET_W = 5;
constexpr int BULLET_H = 15;
constexpr int PLAYER_BULLET_SPEED = 10;
constexpr int ENEMY_W = 40;
constexpr int ENEMY_H = 30;

// Fire directions. The names are shown on the information line.
enum class Direction { up, down, left, right };
constexpr std::array<Direction, 4> ALL_DIRECTIONS{Direction::up, Direction::down,
                                                  Direction::left, Direction::right};

constexpr std::string_view direction_name(Direction dir) {
    constexpr std::array<std::string_view, 4> names{"up", "down", "left", "right"};
    return names[static_cast<std::size_t>(dir)];
}

std::optional<Direction> direction_from_name(std::string_view name);

constexpr std::array<std::pair<KeyCode, Direction>, 4> FIRE_DIR_MAP{{
    {platform::keys::UP, Direction::up},
    {platform::keys::DOWN, Direction::down},
    {platform::keys::LEFT, Direction::left},
    {platform::keys::RIGHT, Direction::right},
}};

// The direction an arrow key selects, or nothing for any other key.
constexpr std::optional<Direction> fire_dir_for(KeyCode key) {
    for (const auto& [code, dir] : FIRE_DIR_MAP) {
        if (code == key) return dir;
    }
    return std::nullopt;
}

struct Delta {
    int dx;
    int dy;
};

// DIR_DELTA and LEVELS keep the names of the game's two look-up tables but are
// functions: each is indexed by something that is not an array position (a
// direction, a level counted from 1), and the function does that conversion
// in one place, at compile time where the argument is constant.
constexpr Delta DIR_DELTA(Direction dir) {
    constexpr std::array<Delta, 4> deltas{{{0, -1}, {0, 1}, {-1, 0}, {1, 0}}};
    return deltas[static_cast<std::size_t>(dir)];
}

// Enemy kinds, in the order every weight table lists them.
enum class EnemyType { red, blue, white, pink };
constexpr std::array<EnemyType, 4> ALL_ENEMY_TYPES{EnemyType::red, EnemyType::blue,
                                                   EnemyType::white, EnemyType::pink};

struct EnemyTypeRecord {
    std::string_view name;
    Color color;
    double speed_mult;
    int health;
    bool can_shoot;
    int bullet_count;
    int shoot_interval;
    int bullet_speed;
    int score;
};

constexpr std::array<EnemyTypeRecord, 4> ENEMY_TYPES{{
    {"red", RED, 1.0, 2, false, 0, 0, 0, 10},
    {"blue", BLUE, 1.0, 1, true, 2, 1500, 8, 20},
    {"white", WHITE, 1.5, 1, true, 1, 1000, 12, 15},
    {"pink", PINK, 0.8, 1, false, 0, 0, 0, 5},
}};

constexpr const EnemyTypeRecord& enemy_type(EnemyType type) {
    return ENEMY_TYPES[static_cast<std::size_t>(type)];
}

constexpr std::string_view enemy_type_name(EnemyType type) { return enemy_type(type).name; }

std::optional<EnemyType> enemy_type_from_name(std::string_view name);

struct LevelRecord {
    int enemy_speed_base;
    int spawn_interval;
    // Weights in the order red, blue, white, pink; each level's add up to 10.
    std::array<std::pair<EnemyType, int>, 4> enemy_weights;
};

constexpr std::array<LevelRecord, 3> LEVEL_TABLE{{
    {1, 1200, {{{EnemyType::red, 4}, {EnemyType::blue, 1}, {EnemyType::white, 1}, {EnemyType::pink, 4}}}},
    {2, 1000, {{{EnemyType::red, 3}, {EnemyType::blue, 2}, {EnemyType::white, 2}, {EnemyType::pink, 3}}}},
    {3, 800, {{{EnemyType::red, 2}, {EnemyType::blue, 3}, {EnemyType::white, 3}, {EnemyType::pink, 2}}}},
}};

constexpr bool is_level(int number) { return number >= 1 && number <= 3; }

// The record of level 1, 2 or 3; level 0 (the level-select screen) has none.
constexpr const LevelRecord& LEVELS(int number) {
    return LEVEL_TABLE[static_cast<std::size_t>(number - 1)];
}

}  // namespace game

// SPDX-License-Identifier: MIT
// Every tuning value and table of the game, fixed at build time.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/gamepad.hpp"
#include "platform/platform.hpp"

namespace game {

using platform::Color;
using platform::KeyCode;

// Whether `all` lists every value of an enum, in the enum's order, given a
// `name` whose switch names each value and nothing past the last: a list
// sized by `all` then has a place for every value.
template <class Enum, std::size_t N, class Name>
constexpr bool lists_every_value(const std::array<Enum, N>& all, Name name) {
    for (std::size_t i = 0; i < N; ++i) {
        if (all[i] != static_cast<Enum>(i) || name(all[i]).empty()) return false;
    }
    return name(static_cast<Enum>(N)).empty();
}

// A reading of the game's clock, or a span of it, in whole milliseconds.
using Millis = std::uint64_t;

constexpr int SCREEN_W = 800;
constexpr int SCREEN_H = 600;
constexpr int FPS = 60;
// The desktop id of the menu entry (packaging/), which is also the window's
// class: the two must match for a desktop to group the window with its entry.
constexpr std::string_view APP_ID = "org.brelvane_shooter.BrelvaneShooter";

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

// What the player can do, each by one key and by the controller. The key
// dispatch, the controller mapping, the tests' key walk and random streams and
// the documents' key tables all read `ACTIONS`, so a control is one row.
enum class Action {
    move_up, move_down, move_left, move_right,
    turn_up, turn_down, turn_left, turn_right,
    fire, use_amulet, shop, buy, back, quit,
    level_1, level_2, level_3,
};

// How an action's key acts: a move while it is held (read every frame, and
// held by the D-pad and the left stick), a turn of the fire direction on its
// key-down (the right stick gives those), anything else on its key-down.
enum class ActionKind { move, turn, press };

// Besides its buttons, a press may be given by the right trigger or by Back
// and Start pressed together.
enum class PadExtra { none, right_trigger, back_and_start };

// At most two buttons, in a constant table.
struct PadButtons {
    std::array<platform::PadButton, 2> list{};
    std::size_t count = 0;
    constexpr PadButtons() = default;
    constexpr PadButtons(std::initializer_list<platform::PadButton> buttons) {
        for (platform::PadButton button : buttons) list[count++] = button;
    }
    constexpr const platform::PadButton* begin() const { return list.data(); }
    constexpr const platform::PadButton* end() const { return list.data() + count; }
};

struct ActionRow {
    Action action;
    std::string_view name;       // in test names and messages
    KeyCode key;
    std::string_view key_label;  // as the README, the man page and the metainfo write it
    ActionKind kind;
    Direction direction;         // moves and turns
    PadButtons buttons;
    PadExtra extra = PadExtra::none;
};

// A button that stands for several actions gives their keys in this order:
// each acts in a state where the others do nothing (A: fire while playing,
// buy in the shop, level 1 at level select), and a level start comes last so
// that the Space cannot fire into the level it starts.
constexpr auto ACTIONS = std::to_array<ActionRow>({
    {Action::move_up, "move_up", platform::keys::W, "W", ActionKind::move, Direction::up, {}},
    {Action::move_down, "move_down", platform::keys::S, "S", ActionKind::move, Direction::down, {}},
    {Action::move_left, "move_left", platform::keys::A, "A", ActionKind::move, Direction::left, {}},
    {Action::move_right, "move_right", platform::keys::D, "D", ActionKind::move, Direction::right, {}},
    {Action::turn_up, "turn_up", platform::keys::UP, "Up", ActionKind::turn, Direction::up, {}},
    {Action::turn_down, "turn_down", platform::keys::DOWN, "Down", ActionKind::turn, Direction::down, {}},
    {Action::turn_left, "turn_left", platform::keys::LEFT, "Left", ActionKind::turn, Direction::left, {}},
    {Action::turn_right, "turn_right", platform::keys::RIGHT, "Right", ActionKind::turn, Direction::right, {}},
    {Action::fire, "fire", platform::keys::SPACE, "Space", ActionKind::press, Direction::up,
     {platform::PadButton::a, platform::PadButton::right_shoulder}, PadExtra::right_trigger},
    {Action::use_amulet, "use_amulet", platform::keys::X, "X", ActionKind::press, Direction::up,
     {platform::PadButton::y}},
    {Action::shop, "shop", platform::keys::P, "P", ActionKind::press, Direction::up,
     {platform::PadButton::start}},
    {Action::buy, "buy", platform::keys::B, "B", ActionKind::press, Direction::up,
     {platform::PadButton::a}},
    {Action::back, "back", platform::keys::R, "R", ActionKind::press, Direction::up,
     {platform::PadButton::back}},
    {Action::quit, "quit", platform::keys::ESCAPE, "Escape", ActionKind::press, Direction::up,
     {platform::PadButton::guide}, PadExtra::back_and_start},
    {Action::level_1, "level_1", platform::keys::NUM_1, "1", ActionKind::press, Direction::up,
     {platform::PadButton::a}},
    {Action::level_2, "level_2", platform::keys::NUM_2, "2", ActionKind::press, Direction::up,
     {platform::PadButton::b}},
    {Action::level_3, "level_3", platform::keys::NUM_3, "3", ActionKind::press, Direction::up,
     {platform::PadButton::x}},
});

constexpr const ActionRow& action_row(Action action) {
    return ACTIONS[static_cast<std::size_t>(action)];
}
constexpr KeyCode key_of(Action action) { return action_row(action).key; }
// How the screens and documents name an action's key ("B", "1").
constexpr std::string_view key_label(Action action) { return action_row(action).key_label; }

// The action a key stands for, or nothing for a key the game does not use.
constexpr std::optional<Action> action_of_key(KeyCode key) {
    for (const ActionRow& row : ACTIONS) {
        if (row.key == key) return row.action;
    }
    return std::nullopt;
}

// The level a level key starts, counted from 1.
constexpr std::optional<int> level_of(Action action) {
    switch (action) {
    case Action::level_1: return 1;
    case Action::level_2: return 2;
    case Action::level_3: return 3;
    default: return std::nullopt;
    }
}

// The key that turns the fire direction to each direction, from `ACTIONS`.
constexpr std::array<std::pair<KeyCode, Direction>, 4> FIRE_DIR_MAP = [] {
    std::array<std::pair<KeyCode, Direction>, 4> map{};
    std::size_t at = 0;
    for (const ActionRow& row : ACTIONS) {
        if (row.kind == ActionKind::turn) map[at++] = {row.key, row.direction};
    }
    return map;
}();

// The direction an arrow key selects, or nothing for any other key.
constexpr std::optional<Direction> fire_dir_for(KeyCode key) {
    for (const auto& [code, dir] : FIRE_DIR_MAP) {
        if (code == key) return dir;
    }
    return std::nullopt;
}

// The key held to move the ship in `dir`.
constexpr KeyCode move_key(Direction dir) {
    for (const ActionRow& row : ACTIONS) {
        if (row.kind == ActionKind::move && row.direction == dir) return row.key;
    }
    return 0;
}

// What the controller's buttons, sticks and triggers give, from `ACTIONS`.
platform::PadMapping pad_mapping();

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
    std::string_view difficulty;  // as the level-select screen names it
};

// The levels: how many there are, and every count of them, comes from here.
constexpr auto LEVEL_TABLE = std::to_array<LevelRecord>({
    {1, 1200, {{{EnemyType::red, 4}, {EnemyType::blue, 1}, {EnemyType::white, 1}, {EnemyType::pink, 4}}}, "Easy"},
    {2, 1000, {{{EnemyType::red, 3}, {EnemyType::blue, 2}, {EnemyType::white, 2}, {EnemyType::pink, 3}}}, "Medium"},
    {3, 800, {{{EnemyType::red, 2}, {EnemyType::blue, 3}, {EnemyType::white, 3}, {EnemyType::pink, 2}}}, "Hard"},
});
constexpr int LEVEL_COUNT = static_cast<int>(LEVEL_TABLE.size());

constexpr bool is_level(int number) { return number >= 1 && number <= LEVEL_COUNT; }

// The action that starts `level`, counted from 1.
constexpr std::optional<Action> level_action(int level) {
    for (const ActionRow& row : ACTIONS) {
        if (level_of(row.action) == level) return row.action;
    }
    return std::nullopt;
}

// Each level has its key in ACTIONS, and no key starts a level the table
// does not have.
static_assert(
    [] {
        int level_keys = 0;
        for (const ActionRow& row : ACTIONS) {
            const std::optional<int> level = level_of(row.action);
            if (level && !is_level(*level)) return false;
            if (level) ++level_keys;
        }
        for (int level = 1; level <= LEVEL_COUNT; ++level) {
            if (!level_action(level)) return false;
        }
        return level_keys == LEVEL_COUNT;
    }(),
    "every level in LEVEL_TABLE needs its row in ACTIONS (and a case in level_of)");

// The record of a level counted from 1; level 0 (the level-select screen)
// has none.
constexpr const LevelRecord& LEVELS(int number) {
    return LEVEL_TABLE[static_cast<std::size_t>(number - 1)];
}

}  // namespace game

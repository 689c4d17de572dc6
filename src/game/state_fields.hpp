// SPDX-License-Identifier: MIT
// The fields of the game's state (`Game` and the shop state), each once: its
// name as a scenario's set-up and the trace write it, the member that holds
// it, and the range it keeps. The replay tool's set-up reader and its trace
// writer, and the state rules, all walk these lists, so a new field is one
// line here.
//
// `visit_state(game, shop, visit)` calls `visit(info, member)` for every
// field in order; a member that is a record (the ship, the shop) or a list of
// records is walked the same way by `visit_fields(record, visit)`, which the
// visitor calls itself. `game` and `shop` may be const, for reading.
#pragma once

#include <concepts>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "game/main.hpp"

namespace game {

// Bounds that keep every later step of the game well inside its number types:
// positions stay far from integer overflow and from undefined float-to-int
// conversions when drawn, times from wrapping around.
constexpr int MAX_POSITION = 100'000;
constexpr int MAX_SCORE = 1'000'000'000;
constexpr Millis MAX_TIME = 1'000'000'000'000;  // about 31 years of game clock
// The longest tip the shop makes.
constexpr std::size_t MAX_TIP_TEXT = longest_tip();

// Whether a set-up may give a field: any top-level or record field it may
// leave out; a list's record needs its `required` fields; `derived` fields
// (the ship's size and speed) are written to the trace but never set up.
enum class Setting { optional, required, derived };

struct FieldInfo {
    std::string_view name;
    // Whole numbers, times and reals: the lowest and highest value; texts:
    // the longest length in bytes. Truth values, names and records: unused.
    std::int64_t low = 0;
    std::int64_t high = 0;
    Setting setting = Setting::optional;
};

template <class T, class Record>
concept FieldsOf = std::same_as<std::remove_const_t<T>, Record>;

constexpr FieldInfo position(std::string_view name, Setting setting = Setting::optional) {
    return {name, -MAX_POSITION, MAX_POSITION, setting};
}
constexpr FieldInfo time_field(std::string_view name) {
    return {name, 0, static_cast<std::int64_t>(MAX_TIME)};
}
constexpr FieldInfo plain(std::string_view name, Setting setting = Setting::optional) {
    return {name, 0, 0, setting};
}

template <FieldsOf<Player> P, class Visit>
void visit_fields(P& player, Visit&& visit) {
    visit(position("x"), player.x);
    visit(position("y"), player.y);
    visit(plain("w", Setting::derived), player.w);
    visit(plain("h", Setting::derived), player.h);
    visit(plain("speed", Setting::derived), player.speed);
    visit(plain("current_dir"), player.current_dir);
}

template <FieldsOf<ShopState> S, class Visit>
void visit_fields(S& shop, Visit&& visit) {
    visit(FieldInfo{"amulet_num", 0, max_amulet_hold}, shop.amulet_num);
    visit(FieldInfo{"hp_num", 0, max_hp}, shop.hp_num);
    visit(plain("shop_open"), shop.shop_open);
    visit(FieldInfo{"tip_text", 0, MAX_TIP_TEXT}, shop.tip_text);
    visit(time_field("tip_show_time"), shop.tip_show_time);
}

template <FieldsOf<PlayerBullet> B, class Visit>
void visit_fields(B& bullet, Visit&& visit) {
    visit(position("x", Setting::required), bullet.x);
    visit(position("y", Setting::required), bullet.y);
    visit(FieldInfo{"dx", -1, 1, Setting::required}, bullet.dx);
    visit(FieldInfo{"dy", -1, 1, Setting::required}, bullet.dy);
}

template <FieldsOf<EnemyBullet> B, class Visit>
void visit_fields(B& bullet, Visit&& visit) {
    visit(position("x", Setting::required), bullet.x);
    visit(position("y", Setting::required), bullet.y);
    visit(plain("type", Setting::required), bullet.type);
}

// An enemy's full health, or 0 for a value that names no kind (which the state
// rules refuse before they look at its health).
constexpr int full_health(EnemyType type) {
    const auto kind = static_cast<std::size_t>(type);
    return kind < ENEMY_TYPES.size() ? ENEMY_TYPES[kind].health : 0;
}

// An enemy's health runs up to its kind's, so the type comes first; a set-up
// that leaves out "hp" gives the enemy its kind's full health.
template <FieldsOf<Enemy> E, class Visit>
void visit_fields(E& enemy, Visit&& visit) {
    visit(position("x", Setting::required), enemy.x);
    visit(position("y", Setting::required), enemy.y);
    visit(plain("type", Setting::required), enemy.type);
    visit(FieldInfo{"hp", 1, full_health(enemy.type)}, enemy.hp);
}

template <FieldsOf<Game> G, FieldsOf<ShopState> S, class Visit>
void visit_state(G& game, S& shop, Visit&& visit) {
    visit(plain("running"), game.running);
    visit(FieldInfo{"current_level_num", 0, static_cast<std::int64_t>(LEVEL_TABLE.size())},
          game.current_level_num);
    visit(plain("game_active_flag"), game.game_active_flag);
    visit(FieldInfo{"score_num", 0, MAX_SCORE}, game.score_num);
    visit(time_field("enemy_spawn_timer_num"), game.enemy_spawn_timer_num);
    visit(time_field("enemy_shoot_timer_num"), game.enemy_shoot_timer_num);
    visit(time_field("hit_happened"), game.hit_happened);
    visit(plain("player"), game.game_player);
    visit(plain("shop"), shop);
    visit(plain("player_bullets_list"), game.player_bullets_list);
    visit(plain("enemy_bullets_list"), game.enemy_bullets_list);
    visit(plain("enemies_list"), game.enemies_list);
}

}  // namespace game

// SPDX-License-Identifier: MIT
#include "game/state_rules.hpp"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace game {

namespace {

template <typename... Parts>
BrokenRule broken(std::string field, const Parts&... parts) {
    std::ostringstream what;
    (what << ... << parts);
    return {std::move(field), what.str()};
}

std::string indexed(const char* list, std::size_t index) {
    return std::string(list) + "[" + std::to_string(index) + "]";
}

bool known_type(EnemyType type) {
    return std::find(ALL_ENEMY_TYPES.begin(), ALL_ENEMY_TYPES.end(), type) != ALL_ENEMY_TYPES.end();
}

bool known_direction(Direction dir) {
    return std::find(ALL_DIRECTIONS.begin(), ALL_DIRECTIONS.end(), dir) != ALL_DIRECTIONS.end();
}

}  // namespace

std::optional<BrokenRule> broken_state_rule(const Game& game, const ShopState& shop) {
    const Player& p = game.game_player;
    if (p.w != PLAYER_W || p.h != PLAYER_H || p.speed != PLAYER_SPEED) {
        return broken("player", "ship size or speed changed: w ", p.w, ", h ", p.h, ", speed ",
                      p.speed);
    }
    if (!known_direction(p.current_dir)) {
        return broken("player.current_dir", "current_dir holds no direction (",
                      static_cast<int>(p.current_dir), ")");
    }
    if (game.current_level_num < 0 || game.current_level_num > 3) {
        return broken("current_level_num", "current_level_num ", game.current_level_num,
                      " is no level");
    }
    if (game.game_active_flag && !is_level(game.current_level_num)) {
        return broken("game_active_flag", "game_active_flag set on level ", game.current_level_num,
                      ", but the game can be active only on level 1, 2 or 3");
    }
    if (shop.shop_open && !game.game_active_flag) {
        return broken("shop.shop_open",
                      "shop_open set, but the shop can be open only while the game is active");
    }
    if (shop.amulet_num < 0 || shop.amulet_num > max_amulet_hold) {
        return broken("shop.amulet_num", "amulet_num ", shop.amulet_num, " outside 0..",
                      max_amulet_hold);
    }
    if (shop.hp_num > max_hp) return broken("shop.hp_num", "hp_num ", shop.hp_num, " above ", max_hp);
    // The last hit point, taken by a hit or spent on X, ends the game at once,
    // so play never runs on 0.
    if (game.game_active_flag && shop.hp_num < 1) {
        return broken("shop.hp_num", "hp_num ", shop.hp_num,
                      " during play, but an active game needs at least 1 hit point");
    }
    if (shop.hp_num < 0) return broken("shop.hp_num", "hp_num ", shop.hp_num, " below 0");
    if (game.score_num < 0) return broken("score_num", "score_num negative: ", game.score_num);
    for (std::size_t i = 0; i < game.enemies_list.size(); ++i) {
        const Enemy& e = game.enemies_list[i];
        const std::string at = indexed("enemies_list", i);
        if (!known_type(e.type)) return broken(at + ".type", "enemy ", i, " of no known type");
        // Health only ever falls, and an enemy at 0 is already gone.
        const int health = enemy_type(e.type).health;
        if (e.hp < 1 || e.hp > health) {
            return broken(at + ".hp", "enemy ", i, " (", enemy_type_name(e.type), ") with hp ", e.hp,
                          ", outside 1..", health);
        }
    }
    for (std::size_t i = 0; i < game.player_bullets_list.size(); ++i) {
        const PlayerBullet& b = game.player_bullets_list[i];
        if (std::abs(b.dx) + std::abs(b.dy) != 1) {
            return broken(indexed("player_bullets_list", i), "player bullet ", i, " with step (",
                          b.dx, ", ", b.dy, "), but the step needs exactly one non-zero component");
        }
    }
    for (std::size_t i = 0; i < game.enemy_bullets_list.size(); ++i) {
        if (!known_type(game.enemy_bullets_list[i].type)) {
            return broken(indexed("enemy_bullets_list", i) + ".type", "enemy bullet ", i,
                          " of no known type");
        }
    }
    return std::nullopt;
}

}  // namespace game

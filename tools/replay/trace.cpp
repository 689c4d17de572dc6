// SPDX-License-Identifier: MIT
#include "replay/trace.hpp"

#include <nlohmann/json.hpp>

namespace replay {

namespace {

// Insertion order is kept so that every line reads in the same order: frame
// facts first, then the loop's values, then the shop, then the lists.
using ordered = nlohmann::ordered_json;

ordered player_json(const game::Player& player) {
    return {{"x", player.x},
            {"y", player.y},
            {"w", player.w},
            {"h", player.h},
            {"speed", player.speed},
            {"current_dir", std::string(game::direction_name(player.current_dir))}};
}

ordered shop_json(const game::ShopState& shop) {
    return {{"amulet_num", shop.amulet_num},
            {"hp_num", shop.hp_num},
            {"shop_open", shop.shop_open},
            {"tip_text", shop.tip_text},
            {"tip_show_time", shop.tip_show_time}};
}

ordered list_json(const std::vector<game::PlayerBullet>& bullets) {
    ordered list = ordered::array();
    for (const auto& b : bullets) list.push_back({{"x", b.x}, {"y", b.y}, {"dx", b.dx}, {"dy", b.dy}});
    return list;
}

ordered list_json(const std::vector<game::EnemyBullet>& bullets) {
    ordered list = ordered::array();
    for (const auto& b : bullets) {
        list.push_back({{"x", b.x}, {"y", b.y}, {"type", std::string(game::enemy_type_name(b.type))}});
    }
    return list;
}

ordered list_json(const std::vector<game::Enemy>& enemies) {
    ordered list = ordered::array();
    for (const auto& e : enemies) {
        list.push_back({{"x", e.x},
                        {"y", e.y},
                        {"type", std::string(game::enemy_type_name(e.type))},
                        {"hp", e.hp}});
    }
    return list;
}

}  // namespace

std::string trace_line(std::size_t frame, game::Millis t, game::GameState state,
                       const game::Game& game, const game::ShopState& shop) {
    ordered line;
    line["frame"] = frame;
    line["t"] = t;
    line["state"] = std::string(game::state_name(state));
    line["running"] = game.running;
    line["current_level_num"] = game.current_level_num;
    line["game_active_flag"] = game.game_active_flag;
    line["score_num"] = game.score_num;
    line["enemy_spawn_timer_num"] = game.enemy_spawn_timer_num;
    line["enemy_shoot_timer_num"] = game.enemy_shoot_timer_num;
    line["hit_happened"] = game.hit_happened;
    line["player"] = player_json(game.game_player);
    line["shop"] = shop_json(shop);
    line["player_bullets_list"] = list_json(game.player_bullets_list);
    line["enemy_bullets_list"] = list_json(game.enemy_bullets_list);
    line["enemies_list"] = list_json(game.enemies_list);
    // Doubles come out in nlohmann's shortest round-trip form (50.0, 12.5).
    return line.dump();
}

}  // namespace replay

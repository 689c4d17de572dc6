// SPDX-License-Identifier: MIT
#include "scenes.hpp"

#include <array>

namespace bench {

namespace {

using game::EnemyType;

// Bottom-left corner: enemies and enemy bullets only ever appear from x 100 on.
void park_player(game::Game& game) {
    game.game_player.x = 10;
    game.game_player.y = 560;
}

game::Game playing_game(int level) {
    game::Game game;
    game.current_level_num = level;
    game.game_active_flag = true;
    // Both timers equal the time on the benchmarks' fixed clock, so no time has passed since them
    // when the frame runs.
    game.enemy_spawn_timer_num = FRAME_TIME;
    game.enemy_shoot_timer_num = FRAME_TIME;
    park_player(game);
    return game;
}

game::ShopState shop_with(int hp, int amulets) {
    game::ShopState shop;
    shop.hp_num = hp;
    shop.amulet_num = amulets;
    return shop;
}

// Goes round the types in turn, so a long list gets an even mix of them.
EnemyType type_at(std::size_t i) { return game::ALL_ENEMY_TYPES[i % game::ALL_ENEMY_TYPES.size()]; }

int full_health(EnemyType type) { return game::enemy_type(type).health; }

}  // namespace

Scene level_select_scene() { return {game::Game{}, game::ShopState{}}; }

Scene shop_scene() {
    Scene scene{playing_game(3), shop_with(2, 3)};
    scene.game.score_num = 420;
    scene.shop.shop_open = true;
    scene.shop.tip_text = "Purchase Successful! +1 Amulet";
    // The tip was raised 200 before the frame's time, so it is recent and not in the future; the
    // shop picture expects its text on screen.
    scene.shop.tip_show_time = FRAME_TIME - 200;
    return scene;
}

Scene game_over_scene() {
    // The enemies and bullets of the typical scene stay in the lists, although the game over
    // picture shows none of them.
    Scene scene = typical_scene();
    scene.game.game_active_flag = false;
    scene.game.score_num = 1230;
    scene.shop.hp_num = 0;
    return scene;
}

Scene typical_scene() {
    Scene scene{playing_game(3), shop_with(3, 2)};
    game::Game& game = scene.game;
    game.score_num = 340;
    // A dozen enemies between the top edge and y 380, two of them red ones
    // that took a hit already, so both widths of health bar show.
    struct Placed {
        int x;
        double y;
        EnemyType type;
        int hp;
    };
    constexpr std::array<Placed, 12> enemies{{
        {120, -27.0, EnemyType::red, 2},   {300, 12.5, EnemyType::blue, 1},
        {520, 40.0, EnemyType::white, 1},  {700, 66.0, EnemyType::pink, 1},
        {180, 95.0, EnemyType::red, 1},    {420, 130.5, EnemyType::blue, 1},
        {640, 170.0, EnemyType::white, 1}, {240, 210.0, EnemyType::pink, 1},
        {560, 250.0, EnemyType::red, 2},   {360, 290.0, EnemyType::blue, 1},
        {150, 330.0, EnemyType::white, 1}, {680, 380.0, EnemyType::pink, 1},
    }};
    for (const Placed& e : enemies) game.enemies_list.push_back({e.x, e.y, e.type, e.hp});
    game.enemy_bullets_list = {{327.5, 42.5, EnemyType::blue},
                               {337.5, 42.5, EnemyType::blue},
                               {537.5, 120.0, EnemyType::white},
                               {657.5, 300.0, EnemyType::white}};
    // Ten shots climbing in a band below the enemies.
    for (int i = 0; i < 10; ++i) {
        // The shots run from (110, 470) to (695, 533), and the direction 0, -1 points up the
        // screen.
        game.player_bullets_list.push_back({110 + 65 * i, 470 + 7 * i, 0, -1});
    }
    return scene;
}

// `scale` multiplies all three lists: 1 gives 100 enemies and 300 player bullets, or 30,000 pairs,
// and 16 gives 1,600 and 4,800, or 7,680,000. It must not be negative, since the cast to an
// unsigned type would wrap.
Scene heavy_scene(int scale) {
    Scene scene{playing_game(3), shop_with(5, 4)};
    game::Game& game = scene.game;
    game.score_num = 9870;
    const std::size_t enemies = 100 * static_cast<std::size_t>(scale);
    const std::size_t player_bullets = 300 * static_cast<std::size_t>(scale);
    const std::size_t enemy_bullets = 100 * static_cast<std::size_t>(scale);
    // Enemies end above y 235 after their move, player bullets stay below
    // y 290 after theirs: every enemy tests every bullet and none hits.
    for (std::size_t i = 0; i < enemies; ++i) {
        const EnemyType type = type_at(i);
        // The multiply and remainder spread the enemies without a random source, so each run gets
        // the same field: x stays in 100 to 760 and y in 10 to 199. For i = 20, 740 % 661 = 79
        // gives x 179.
        const int x = 100 + static_cast<int>(i * 37 % 661);
        const double y = 10.0 + static_cast<double>(i * 53 % 190);
        game.enemies_list.push_back({x, y, type, full_health(type)});
    }
    for (std::size_t i = 0; i < player_bullets; ++i) {
        game.player_bullets_list.push_back(
            {static_cast<int>(i * 29 % 796), 300 + static_cast<int>(i * 7 % 240), 0, -1});
    }
    for (std::size_t i = 0; i < enemy_bullets; ++i) {
        const EnemyType type = i % 3 == 0 ? EnemyType::white : EnemyType::blue;
        // Enemy bullets start at x 100 to 794 and y 240 to 279, far from the player at (10, 560),
        // so the player tests them without being hit.
        game.enemy_bullets_list.push_back({100.0 + static_cast<double>(i * 41 % 695),
                                           240.0 + static_cast<double>(i * 11 % 40), type});
    }
    return scene;
}

void install(const Scene& scene, game::Game& into) {
    // The shop state is a global of the game and not part of `Game`, so both have to be set
    // together; copying the game alone would leave the previous scene's health and tip in place.
    // The scene itself is unchanged and can be installed again.
    into = scene.game;
    game::shop_state = scene.shop;
}

}  // namespace bench

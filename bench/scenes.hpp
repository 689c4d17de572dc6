// SPDX-License-Identifier: MIT
// The game states the benchmarks draw, built directly in a `game::Game`.
//
// Every field keeps the game going: the ship sits in the bottom-left corner,
// away from every enemy and enemy bullet, the player bullets fly upwards in a
// band below the enemies, and both enemy timers hold the frame time, so one
// frame changes positions but never the make-up of the field. The benchmarks
// still restore the scene before every frame, outside the timed region.
#pragma once

#include <string>
#include <vector>

#include "game/main.hpp"

namespace bench {

// The frame time every scene is drawn at.
constexpr game::Millis FRAME_TIME = 100'000;

struct Scene {
    game::Game game;
    game::ShopState shop;
};

Scene level_select_scene();
Scene shop_scene();
Scene game_over_scene();
// A level-3 field as play has it: a dozen enemies, a few enemy bullets and
// ten player bullets.
Scene typical_scene();
// `scale` times 100 enemies, 300 player bullets and 100 enemy bullets.
Scene heavy_scene(int scale);

// Puts the scene in place: the game state and the process's shop state.
void install(const Scene& scene, game::Game& into);

}  // namespace bench

// SPDX-License-Identifier: MIT
// Enemies: timed spawning, the shared fire timer, movement and every collision.
#pragma once

#include <utility>
#include <vector>

#include "game/bullet.hpp"
#include "game/player.hpp"
#include "game/settings.hpp"
#include "platform/random.hpp"

namespace game {

// Top-left corner of a 40 x 30 box; `y` falls by a real-number step.
struct Enemy {
    int x;
    double y;
    EnemyType type;
    int hp;
    friend bool operator==(const Enemy&, const Enemy&) = default;
};

// Adds one enemy when more than the level's interval has passed since the
// last spawn; returns the new spawn timer. Draws from `random` only then.
Millis spawn_enemy(Millis current_time, Millis enemy_spawn_timer, int current_level,
                   std::vector<Enemy>& enemies, platform::Random& random);

// The first enemy in list order whose type may fire now fires one volley;
// returns the new fire timer.
Millis enemy_shoot(Millis current_time, Millis enemy_shoot_timer, const std::vector<Enemy>& enemies,
                   std::vector<EnemyBullet>& enemy_bullets);

struct EnemyPassResult {
    bool game_over;
    int score;
};

// Moves, draws, hits and retires the enemies, then tests the player for
// contact; reports a contact and returns the score after this frame's kills.
EnemyPassResult update_enemies(Frame& screen, int current_level, std::vector<Enemy>& enemies,
                               std::vector<PlayerBullet>& player_bullets, const Player& player,
                               const std::vector<EnemyBullet>& enemy_bullets, int score);

}  // namespace game

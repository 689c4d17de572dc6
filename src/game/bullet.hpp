// SPDX-License-Identifier: MIT
// Bullets in flight: moved, drawn and retired once per frame of play.
#pragma once

#include <vector>

#include "game/settings.hpp"

namespace game {

using platform::Frame;

// Top-left corner of a 5 x 15 box and the unit step of its fire direction.
struct PlayerBullet {
    int x;
    int y;
    int dx;
    int dy;
    friend bool operator==(const PlayerBullet&, const PlayerBullet&) = default;
};

// Enemy shots only fall; `type` is the kind that fired, which sets the speed.
struct EnemyBullet {
    double x;
    double y;
    EnemyType type;
    friend bool operator==(const EnemyBullet&, const EnemyBullet&) = default;
};

void update_player_bullets(Frame& screen, std::vector<PlayerBullet>& player_bullets);
void update_enemy_bullets(Frame& screen, std::vector<EnemyBullet>& enemy_bullets);

}  // namespace game

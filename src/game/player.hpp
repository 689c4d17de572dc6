// SPDX-License-Identifier: MIT
// The ship the player steers.
#pragma once

#include <vector>

#include "game/bullet.hpp"
#include "game/settings.hpp"

namespace game {

class Player {
public:
    Player() = default;

    // Steps by the held W, A, S and D keys; each test sees the earlier steps.
    void move(const platform::KeySnapshot& keys);
    // An arrow key turns the fire direction; any other key changes nothing.
    void change_dir(KeyCode key);
    // Appends one bullet leaving the ship's edge in the fire direction.
    void fire(std::vector<PlayerBullet>& player_bullets) const;
    void draw(Frame& screen) const;

    int x = SCREEN_W / 2 - PLAYER_W / 2;
    int y = SCREEN_H / 2 - PLAYER_H / 2;
    int w = PLAYER_W;
    int h = PLAYER_H;
    int speed = PLAYER_SPEED;
    Direction current_dir = Direction::up;
};

}  // namespace game

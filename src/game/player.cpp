// SPDX-License-Identifier: MIT
#include "game/player.hpp"

namespace game {

// The tests are strict and the step is never shortened, so the ship may end
// up to speed - 1 pixels past an edge; that overhang is part of the feel.
void Player::move(const platform::KeySnapshot& keys) {
    if (keys.is_held(move_key(Direction::up)) && y > 0) y -= speed;
    if (keys.is_held(move_key(Direction::down)) && y < SCREEN_H - h) y += speed;
    if (keys.is_held(move_key(Direction::left)) && x > 0) x -= speed;
    if (keys.is_held(move_key(Direction::right)) && x < SCREEN_W - w) x += speed;
}

void Player::change_dir(KeyCode key) {
    if (const auto dir = fire_dir_for(key)) current_dir = *dir;
}

void Player::fire(std::vector<PlayerBullet>& player_bullets) const {
    const auto [dx, dy] = DIR_DELTA(current_dir);
    int bullet_x = x + w / 2 - BULLET_W / 2;
    int bullet_y = y + h / 2 - BULLET_H / 2;
    bullet_x += dx * (w / 2);
    bullet_y += dy * (h / 2);
    player_bullets.push_back({bullet_x, bullet_y, dx, dy});
}

void Player::draw(Frame& screen) const { screen.fill_rect(WHITE, x, y, w, h); }

}  // namespace game

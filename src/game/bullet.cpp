// SPDX-License-Identifier: MIT
#include "game/bullet.hpp"

namespace game {

namespace {

bool has_left_field(const PlayerBullet& bullet) {
    return bullet.x < -BULLET_W || bullet.x > SCREEN_W || bullet.y < -BULLET_H ||
           bullet.y > SCREEN_H;
}

// Each record is moved, drawn and judged once, in order; the survivors keep
// their order. Compacting in place is the same walk as over a snapshot, since
// a record's fate depends on nothing but itself.
template <typename Bullet, typename Step>
void advance_all(std::vector<Bullet>& bullets, Step step) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < bullets.size(); ++i) {
        if (!step(bullets[i])) bullets[kept++] = bullets[i];
    }
    bullets.resize(kept);
}

}  // namespace

void update_player_bullets(Frame& screen, std::vector<PlayerBullet>& player_bullets) {
    advance_all(player_bullets, [&screen](PlayerBullet& bullet) {
        bullet.x += bullet.dx * PLAYER_BULLET_SPEED;
        bullet.y += bullet.dy * PLAYER_BULLET_SPEED;
        screen.fill_rect(WHITE, bullet.x, bullet.y, BULLET_W, BULLET_H);
        return has_left_field(bullet);
    });
}

void update_enemy_bullets(Frame& screen, std::vector<EnemyBullet>& enemy_bullets) {
    advance_all(enemy_bullets, [&screen](EnemyBullet& bullet) {
        bullet.y += enemy_type(bullet.type).bullet_speed;
        screen.fill_rect(GREEN, bullet.x, bullet.y, BULLET_W, BULLET_H);
        return bullet.y > SCREEN_H;
    });
}

}  // namespace game

// SPDX-License-Identifier: MIT
#include "game/enemy.hpp"

#include <array>

namespace game {

namespace {

// Strict overlap of two boxes: touching edges or corners do not count.
bool boxes_overlap(double ax, double ay, double aw, double ah, double bx, double by, double bw,
                   double bh) {
    return ax < bx + bw && ax + aw > bx && ay < by + bh && ay + ah > by;
}

// Time since a timer, on the game clock that never runs backwards; a timer set
// later than `now` (a hand-made state) counts as no time passed.
Millis elapsed(Millis now, Millis since) { return now > since ? now - since : 0; }

EnemyType choose_type(const LevelRecord& level, platform::Random& random) {
    std::array<int, 4> weights{};
    for (std::size_t i = 0; i < weights.size(); ++i) weights[i] = level.enemy_weights[i].second;
    return level.enemy_weights[platform::weighted_choice(random, weights)].first;
}

void fire_volley(const Enemy& enemy, std::vector<EnemyBullet>& enemy_bullets) {
    const EnemyTypeRecord& kind = enemy_type(enemy.type);
    // Integer halves put a lone shot 20 - 2 = 18 pixels from the enemy's left edge.
    const double base_x = enemy.x + ENEMY_W / 2 - BULLET_W / 2;
    const double shot_y = enemy.y + ENEMY_H;
    for (int i = 0; i < kind.bullet_count; ++i) {
        // A pair is spread half a step each way: BULLET_W + 5 is 10, so the offsets are -5 and +5,
        // leaving a 5-pixel gap between the two shots.
        const double offset = kind.bullet_count == 2 ? (i - 0.5) * (BULLET_W + 5) : 0.0;
        enemy_bullets.push_back({base_x + offset, shot_y, enemy.type});
    }
}

void draw_enemy(Frame& screen, const Enemy& enemy) {
    const EnemyTypeRecord& kind = enemy_type(enemy.type);
    screen.fill_rect(kind.color, enemy.x, enemy.y, ENEMY_W, ENEMY_H);
    if (kind.health > 1) {
        // The cast keeps the fraction: one hit point of two gives 40 * 0.5 = 20, where integer
        // division would give 0.
        const double bar_w = ENEMY_W * (static_cast<double>(enemy.hp) / kind.health);
        screen.fill_rect(RED, enemy.x, enemy.y - 5, bar_w, 3);
    }
}

bool bullet_hits(const PlayerBullet& bullet, const Enemy& enemy) {
    return boxes_overlap(bullet.x, bullet.y, BULLET_W, BULLET_H, enemy.x, enemy.y, ENEMY_W, ENEMY_H);
}

bool touches_player(const Player& player, double x, double y, double w, double h) {
    return boxes_overlap(player.x, player.y, player.w, player.h, x, y, w, h);
}

// Takes the first bullet in firing order that hits `enemy`; true if one did.
bool take_hit(Enemy& enemy, std::vector<PlayerBullet>& player_bullets) {
    for (auto it = player_bullets.begin(); it != player_bullets.end(); ++it) {
        if (bullet_hits(*it, enemy)) {
            // Erasing invalidates the iterator, so the walk must end here; an enemy therefore
            // loses at most one hit point per pass.
            player_bullets.erase(it);
            --enemy.hp;
            return true;
        }
    }
    return false;
}

}  // namespace

Millis spawn_enemy(Millis current_time, Millis enemy_spawn_timer, int current_level,
                   std::vector<Enemy>& enemies, platform::Random& random) {
    const LevelRecord& level = LEVELS(current_level);
    // The interval must be exceeded: with an interval of 1000, an elapsed 1000 still waits and
    // 1001 spawns.
    if (elapsed(current_time, enemy_spawn_timer) <= static_cast<Millis>(level.spawn_interval)) {
        return enemy_spawn_timer;
    }
    // The type is drawn before the position; swapping the two draws would change what a given seed
    // produces.
    const EnemyType type = choose_type(level, random);
    const auto x = static_cast<int>(platform::uniform_int(random, 0, SCREEN_W - ENEMY_W));
    enemies.push_back({x, -ENEMY_H, type, enemy_type(type).health});
    // The timer restarts from now, not from when the spawn fell due, so a long frame yields one
    // enemy rather than a burst.
    return current_time;
}

Millis enemy_shoot(Millis current_time, Millis enemy_shoot_timer, const std::vector<Enemy>& enemies,
                   std::vector<EnemyBullet>& enemy_bullets) {
    const Millis since = elapsed(current_time, enemy_shoot_timer);
    for (const Enemy& enemy : enemies) {
        const EnemyTypeRecord& kind = enemy_type(enemy.type);
        if (!kind.can_shoot || since <= static_cast<Millis>(kind.shoot_interval)) continue;
        // Firing restarts the timer that all enemies share, so a type with a short interval can
        // keep holding back one with a longer interval.
        fire_volley(enemy, enemy_bullets);
        return current_time;
    }
    return enemy_shoot_timer;
}

EnemyPassResult update_enemies(Frame& screen, int current_level, std::vector<Enemy>& enemies,
                               std::vector<PlayerBullet>& player_bullets, const Player& player,
                               const std::vector<EnemyBullet>& enemy_bullets, int score) {
    const double speed_base = LEVELS(current_level).enemy_speed_base;
    bool game_over = false;
    // Survivors are compacted towards the front as the pass walks on, which
    // visits each enemy that was listed at the start exactly once, in order.
    std::size_t kept = 0;
    std::size_t next = 0;
    for (; next < enemies.size(); ++next) {
        Enemy& enemy = enemies[next];
        const EnemyTypeRecord& kind = enemy_type(enemy.type);
        enemy.y += speed_base * kind.speed_mult;
        // Drawn before the hit test, so an enemy destroyed in this pass is still seen this frame,
        // and a bar shows the hit points from before the hit.
        draw_enemy(screen, enemy);
        // Past the bottom edge an enemy is dropped by not being copied, and scores nothing.
        if (enemy.y > SCREEN_H) continue;
        // An enemy that is hit, even if it survives, skips the contact test below for this frame.
        if (take_hit(enemy, player_bullets)) {
            if (enemy.hp <= 0) {
                score += kind.score;
                continue;
            }
            enemies[kept++] = enemy;
            continue;
        }
        enemies[kept++] = enemy;
        if (touches_player(player, enemy.x, enemy.y, ENEMY_W, ENEMY_H)) {
            game_over = true;
            // This enemy is already kept; stepping past it stops the loop below from copying it a
            // second time.
            ++next;
            break;
        }
    }
    // Enemies the pass never reached keep their place after the survivors.
    for (; next < enemies.size(); ++next) enemies[kept++] = enemies[next];
    enemies.resize(kept);

    // Bullets are tested only if no enemy touched the player, and one contact is reported however
    // many there are.
    if (!game_over) {
        for (const EnemyBullet& bullet : enemy_bullets) {
            if (touches_player(player, bullet.x, bullet.y, BULLET_W, BULLET_H)) {
                game_over = true;
                break;
            }
        }
    }
    return {game_over, score};
}

}  // namespace game

// What must hold after every frame of the real loop, whatever the keys and the
// clock did. Random play and the fuzz targets call the checker after each
// frame; a non-empty answer names the first broken rule with the values seen,
// so a failing run reads as a sentence rather than as a bare assertion.
#pragma once

#include <string>
#include <vector>

#include "game/main.hpp"

namespace support {

// The parts of the state that a frame is judged against on the next frame.
struct StateSnapshot {
    std::vector<game::Enemy> enemies;
    std::vector<game::PlayerBullet> player_bullets;
    std::vector<game::EnemyBullet> enemy_bullets;
    game::Player player;
    int score = 0;
    int amulets = 0;
    int level = 0;
    bool active = false;

    static StateSnapshot of(const game::Game& game, const game::ShopState& shop);
};

// Rules of one state on its own: the game's own state rules
// (`game::broken_state_rule`), then what play from the start can reach: the
// ship's grid and bounds and the enemies' places.
std::string check_state(const game::Game& game, const game::ShopState& shop);

// Rules between the state before a frame and the state after it:
//  - every list keeps its survivors in their order, each moved exactly as one
//    frame moves it (or not at all, where the frame does not update play), and
//    new records come only at the end;
//  - the score moves only by the scores of enemies destroyed this frame and
//    by 50 for each amulet bought (at most one per B pressed).
// `updated` is the state the frame updated (what `run_frame` returned) and
// `events` the frame's events. A level start on the frame is judged against a
// fresh game instead, since it empties the lists and zeroes the score.
std::string check_transition(const StateSnapshot& before, const game::Game& game,
                             const game::ShopState& shop, game::GameState updated,
                             const std::vector<platform::Event>& events);

// Both checks, frame after frame, remembering the state after each.
class InvariantChecker {
public:
    // Judges the state after a frame. Returns "" when every rule holds.
    std::string check(const game::Game& game, game::GameState updated,
                      const std::vector<platform::Event>& events);
    // The next frame belongs to a new run of the game (a fresh `Game`).
    void restart() { have_previous_ = false; }

private:
    StateSnapshot previous_;
    bool have_previous_ = false;
};

}  // namespace support

// SPDX-License-Identifier: MIT
// What must hold after every frame of the real loop, whatever the keys and the
// clock did. Random play and the fuzz targets call the checker after each
// frame; a non-empty answer names the first broken rule with the values seen,
// so a failing run reads as a sentence rather than as a bare assertion.
#pragma once

#include <string>
#include <vector>

#include "game/main.hpp"

namespace support {

// The state before a frame, which the frame after it is judged against: a
// copy of the whole state, so that a new field needs nothing here.
struct StateSnapshot {
    game::Game game;
    game::ShopState shop;

    static StateSnapshot of(const game::Game& game, const game::ShopState& shop) {
        return {game, shop};
    }
};

// Rules of one state on its own: the game's own state rules
// (`game::broken_state_rule`), then what play from the start can reach: the
// ship's grid and bounds and the enemies' places.
std::string check_state(const game::Game& game, const game::ShopState& shop);

// Rules between the state before a frame and the state after it. The frame's
// key-downs are walked first, each on the state the ones before it left (a
// level start, R, P, B, X, Space, the arrows), and the update is judged from
// what they leave:
//  - the state updated is the one the keys leave;
//  - hit points and amulets change only by X, B, a hit (one hit point) or a
//    level start or R (back to 1 and 0); the game ends when they run out;
//  - the spawn timer moves to the frame time exactly when an enemy spawns,
//    which is when more than the level's interval has passed, and the fire
//    timer likewise for a volley, which comes from the first enemy whose
//    type's interval has passed, at its muzzle;
//  - every list keeps its survivors in their order, each moved exactly as one
//    frame moves it; enemies stay unmoved only after a contact ended the
//    pass; new records come only at the end: at most one spawned enemy, one
//    volley, and the frame's shots from the muzzle of the ship's direction;
//  - an enemy loses a hit point only to a player bullet that met it and went,
//    and a player bullet goes inside the field only by such a hit;
//  - the score moves only by the scores of enemies destroyed and by the price for
//    each amulet bought.
// `updated` is the state the frame updated (what `run_frame` returned),
// `events` the frame's events and `frame_time` its time. A broken rule is
// named in the message: "rule 'spawn interval': ...".
std::string check_transition(const StateSnapshot& before, const game::Game& game,
                             const game::ShopState& shop, game::GameState updated,
                             const std::vector<platform::Event>& events, game::Millis frame_time);

// Both checks, frame after frame, remembering the state after each.
class InvariantChecker {
public:
    // Judges the state after a frame. Returns "" when every rule holds.
    std::string check(const game::Game& game, game::GameState updated,
                      const std::vector<platform::Event>& events, game::Millis frame_time);
    // The next frame belongs to a new run of the game (a fresh `Game`).
    void restart() { have_previous_ = false; }

private:
    StateSnapshot previous_;
    bool have_previous_ = false;
};

}  // namespace support

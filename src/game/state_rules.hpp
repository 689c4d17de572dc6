// SPDX-License-Identifier: MIT
// The rules every state of the game keeps, however it was reached: the loop
// relies on them and never checks them itself. The replay tool refuses a
// scenario set-up that breaks one, and the tests' invariant checker applies
// them after every frame, so both hold the game to the same rules.
//
// Facts of play from the start (the ship's grid of 7-pixel steps, how far it
// and the enemies can get) are not rules of a state: a set-up may place
// things anywhere, so those stay with the checker.
#pragma once

#include <optional>
#include <string>

#include "game/main.hpp"

namespace game {

struct BrokenRule {
    // The field at fault, named as in a scenario's set-up and in the trace:
    // "game_active_flag", "shop.hp_num", "enemies_list[2].hp".
    std::string field;
    // A sentence with the values seen.
    std::string what;
};

// The first rule the state breaks, or nothing when it keeps them all.
std::optional<BrokenRule> broken_state_rule(const Game& game, const ShopState& shop);

}  // namespace game

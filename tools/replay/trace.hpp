// SPDX-License-Identifier: MIT
// The trace: one JSON object per played frame, the state it ran in and every
// value of the loop and the shop as the frame left them.
#pragma once

#include <cstddef>
#include <string>

#include "game/main.hpp"

namespace replay {

// One line without its newline. Real numbers are written in their shortest
// form that reads back to the same double.
std::string trace_line(std::size_t frame, game::Millis t, game::GameState state,
                       const game::Game& game, const game::ShopState& shop);

}  // namespace replay

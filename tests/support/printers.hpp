// SPDX-License-Identifier: MIT
// How GoogleTest prints the game's input records in a failure: as the keys
// and events they hold ("{t 1048, held [W], events [Space, quit]}"),
// not as byte dumps. Found by argument-dependent lookup, so they sit in the
// records' own namespaces.
#pragma once

#include <ostream>
#include <vector>

#include "game/main.hpp"

namespace platform {
void PrintTo(const Event& event, std::ostream* out);
void PrintTo(const KeySnapshot& keys, std::ostream* out);
// A frame's events in order, a key-down by its key: "[1, quit]".
void PrintTo(const std::vector<Event>& events, std::ostream* out);
}  // namespace platform

namespace game {
void PrintTo(const FrameInput& input, std::ostream* out);
void PrintTo(const ActionRow& row, std::ostream* out);
}  // namespace game

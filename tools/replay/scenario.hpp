// SPDX-License-Identifier: MIT
// A scenario: a scripted run of the real game loop, read from JSON.
//
// `parse_scenario` checks everything before a single frame is played (types,
// ranges, key names, the order of frame times and the game's invariants on
// the set-up), so a bad file never turns into a half-played run. It throws
// `ScenarioError` and nothing else, whatever the input.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/main.hpp"
#include "game/state_fields.hpp"

namespace replay {

using game::Millis;

struct ScenarioError : std::runtime_error {
    // `where` is a parse position ("line 2, column 7") or the path of the
    // field at fault ("frames[3].held[0]", "setup.shop.shop_open").
    ScenarioError(std::string where_text, const std::string& what_text)
        : std::runtime_error(what_text), where(std::move(where_text)) {}
    std::string where;
};

// The bounds of the state's fields are the game's (state_fields.hpp); frame
// times keep to the same bound as the times in the state.
using game::MAX_TIME;
constexpr std::int64_t MAX_REPEAT = 1'000'000;
constexpr Millis DEFAULT_DT = 16;

// Limits on what a file can ask of the tool, checked before the work they
// bound: the file's size and its document in memory, the frames played, and
// texts that end up in a message or on the screen.
constexpr std::size_t MAX_FILE_BYTES = 4 * 1024 * 1024;
constexpr std::size_t MAX_DEPTH = 16;
constexpr std::size_t MAX_VALUES = 250'000;
constexpr std::int64_t MAX_FRAMES = 1'000'000;
constexpr std::size_t MAX_KEY_NAME = 32;
constexpr std::size_t MAX_FRAME_KEYS = 64;  // in one frame's "held", and in its "events"

// The state the first frame starts from: the game's start-up values, with
// each field the set-up names put onto it as it is read.
struct StartState {
    game::Game game;
    game::ShopState shop;
};

// One entry of "frames", its times already made absolute. It is played
// `repeat` times: the first copy at `t`, each further one `step` later, and
// only the first copy carries the events.
struct ScenarioFrame {
    Millis t = 0;
    Millis step = DEFAULT_DT;
    std::int64_t repeat = 1;
    std::vector<platform::KeyCode> held;
    std::vector<platform::Event> events;
    bool capture = false;
};

struct Scenario {
    std::optional<std::uint64_t> seed;
    StartState start;
    std::vector<ScenarioFrame> frames;
};

Scenario parse_scenario(std::string_view json_text);

}  // namespace replay

// SPDX-License-Identifier: MIT
// What one key or controller button does in each of the four states: the
// part of the state that the key dispatch can change, as one record, and the
// records the design's key table expects. The key table (main_test) and the
// controller's button table (gamepad_test) both judge by these.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "support/headless.hpp"

namespace support {

struct Obs {
    game::GameState state;
    int level;
    int score;
    game::Direction dir;
    std::size_t bullets;
    int amulets;
    int hp;
    bool running;
    friend bool operator==(const Obs&, const Obs&) = default;
};

std::ostream& operator<<(std::ostream& out, const Obs& o);

// The observation after a frame that returned `returned`.
Obs observe(const Driver& driver, game::GameState returned);

inline constexpr const auto& STATES = game::ALL_STATES;
constexpr int STATE_COUNT = static_cast<int>(game::STATE_COUNT);

// What a key or button leaves in each state, in the order of STATES: a row
// that gives one too few or too many fails to compile, rather than leaving a
// state's case empty.
struct ByState {
    std::array<Obs, game::STATE_COUNT> in;
    template <class... Each>
        requires(sizeof...(Each) == game::STATE_COUNT && (std::same_as<Each, Obs> && ...))
    ByState(Each... each) : in{each...} {}
    const Obs& operator[](int state_index) const { return in[static_cast<std::size_t>(state_index)]; }
};

// The time of the frame that presses the key under test, after `enter`.
constexpr std::uint64_t TEST_FRAME_TIME = 1048;

// Plays real frames into `state`, then marks the variables so that any change
// by the tested key shows: a score of 60, one amulet, fire direction "down".
// Returns the state reached.
game::GameState enter(Driver& driver, game::GameState state);

// Nothing changed in `s`; level `level` started; the game quit in `s`; the
// fire direction turned; one bullet fired; an amulet used; one bought; back to
// level select from game over.
Obs same(game::GameState s);
Obs started(int level);
Obs ended(game::GameState s);
Obs turned(game::Direction dir);
Obs fired();
Obs amulet_used();
Obs bought();
Obs back_to_select();

// "A_in_playing": a table row's name and the state's, for a case's name.
std::string in_state(const char* name, int state_index);

}  // namespace support

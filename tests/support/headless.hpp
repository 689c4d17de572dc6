// SPDX-License-Identifier: MIT
// Test support: one headless platform and one font set per test binary, and a
// driver that plays whole frames of the real loop on an offscreen frame.
#pragma once

#include <cstdint>
#include <vector>

#include "game/main.hpp"
#include "support/printers.hpp"
#include "platform/hooks/hooks.hpp"

namespace support {

// The layer and the real default face, made once and kept for the process.
platform::Platform& layer();
const game::Fonts& fonts();

// An 800 x 600 offscreen frame cleared to black, for drawing one module alone.
platform::Frame cleared_frame();

platform::Event key_down(platform::KeyCode key);
platform::Event quit_event();

// How much of the picture a driver's frames keep: all 800 x 600 pixels, or
// one, where the game draws exactly as ever but the drawing costs almost
// nothing (for fuzzing the rules, which no pixel shows).
enum class Picture { full, one_pixel };

// A fresh game with the shop state reset, an offscreen frame and a seeded
// random engine. Every reading of the clock during `frame` answers that
// frame's time, as in a replay.
struct Driver {
    explicit Driver(std::uint64_t seed = 1, Picture picture = Picture::full);

    game::GameState frame(std::uint64_t time, std::vector<platform::KeyCode> held = {},
                          std::vector<platform::Event> events = {});
    platform::Color pixel(int x, int y) const { return platform::pixel(screen, x, y); }

    game::Game game;
    platform::Frame screen;
    platform::Random random;
    platform::FixedClock clock;
};

// Plays real frames into `state` from the first one: 1 on level select at
// 1016 for play; P at 1032 for the shop; for game over, an enemy over the
// ship, whose contact at 1032 takes the only hit point.
void play_into(Driver& driver, game::GameState state);

}  // namespace support

// SPDX-License-Identifier: MIT
// Plays a checked scenario through the real frame function, headless.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.hpp"
#include "replay/output.hpp"
#include "replay/scenario.hpp"
#include "replay/stop.hpp"

namespace replay {

// What a run draws with: the layer (no window, no display), the game's fonts
// and an 800 x 600 offscreen frame. Made once; several runs may share it.
struct Stage {
    Stage();
    platform::Platform layer;
    game::Fonts fonts;
    platform::Frame screen;
};

// Refuses a set-up text that the game could not draw, by the rule the drawing
// itself keeps (`where` "setup.shop.tip_text"), before anything is played.
void check_setup_texts(const Scenario& scenario, const Stage& stage);

// Each frame: the clock set to the frame time, `game::run_frame` on the stage's frame,
// present, then one trace line (when `trace` is given) and, when asked and
// `captures` is given, `frame-NNNNN.png`. Stops after the last frame, after
// the frame in which `running` became false, or after `max_frames` frames.
// Throws `ScenarioError` when an output cannot be written (at the first
// failing write), `Stopped` when a signal asks it to stop, and
// `platform::Error` when the layer fails.
void run_scenario(const Scenario& scenario, Stage& stage, TraceOut* trace,
                  const CaptureFolder* captures,
                  std::int64_t max_frames = MAX_FRAMES);

}  // namespace replay

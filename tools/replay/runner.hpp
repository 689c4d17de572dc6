// Plays a checked scenario through the real frame function, headless.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>

#include "replay/scenario.hpp"

namespace replay {

// Makes the capture folder if needed and proves it writable before any frame
// is played, so a run never fails half-way for want of a folder.
void prepare_capture_folder(const std::filesystem::path& folder);

// Each frame: the clock set to the frame time, `game::run_frame`
// on an 800 x 600 offscreen frame, present, then one trace line and, when
// asked and a capture folder is given, `frame-NNNNN.png`. Stops after the
// last frame or after the frame in which `running` became false. Throws
// `ScenarioError` (where "frames[i].capture") when a capture cannot be saved
// and `platform::Error` when the layer fails.
void run_scenario(const Scenario& scenario, std::ostream& trace,
                  const std::optional<std::filesystem::path>& captures);

}  // namespace replay

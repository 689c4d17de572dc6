// SPDX-License-Identifier: MIT
// The scenario reader promises to answer any text with a scenario or a
// ScenarioError, and that a scenario it accepts, set-up texts included, plays.
// So whatever it accepts is played for a few frames (no trace, no captures):
// a set-up that passes the checks but fails once drawn is a finding, as is any
// other exception, a crash or a sanitizer report.
#include <string_view>

#include "replay/runner.hpp"
#include "replay/scenario.hpp"

namespace {

// Enough for the first frames of any set-up: the ones that draw it.
constexpr std::int64_t FRAMES_PLAYED = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static replay::Stage stage;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    replay::Scenario scenario;
    try {
        scenario = replay::parse_scenario(text);
        replay::check_setup_texts(scenario, stage);
    } catch (const replay::ScenarioError&) {
        // A clear refusal is the right answer to a bad file.
        return 0;
    }
    // The same input must give the same run.
    if (!scenario.seed) scenario.seed = 1;
    replay::run_scenario(scenario, stage, nullptr, nullptr, FRAMES_PLAYED);
    return 0;
}

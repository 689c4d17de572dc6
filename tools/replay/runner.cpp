// SPDX-License-Identifier: MIT
#include "replay/runner.hpp"

#include "platform/random.hpp"
#include "replay/capture.hpp"
#include "replay/trace.hpp"

namespace replay {

// Members are built in the order the struct declares them (layer, fonts, screen) and destroyed in
// reverse, so the layer outlives the fonts and the frame.
Stage::Stage()
    : layer(platform::Backend::offscreen),
      fonts(game::init_fonts()),
      screen(platform::Frame::offscreen(game::SCREEN_W, game::SCREEN_H)) {}

void check_setup_texts(const Scenario& scenario, const Stage& stage) {
    // The shop draws its tip in the tiny font.
    const std::string fault = stage.fonts.tiny_font.cannot_draw(scenario.start.shop.tip_text);
    if (!fault.empty()) throw ScenarioError("setup.shop.tip_text", "the game cannot draw it: " + fault);
}

void run_scenario(const Scenario& scenario, Stage& stage, TraceOut* trace,
                  const CaptureFolder* captures, std::int64_t max_frames) {
    // The test is whether a seed was given, not its value: a seed of 0 still gives a repeatable
    // run.
    platform::Random random = scenario.seed ? platform::random_from_seed(*scenario.seed)
                                            : platform::random_from_entropy();
    platform::FixedClock clock;
    game::Game game = scenario.start.game;
    // The shop's state is a global, so each run overwrites it here and two runs must not overlap.
    game::shop_state = scenario.start.shop;
    game::Services services{stage.screen, stage.fonts, random, clock};

    std::size_t frame_number = 0;
    for (std::size_t entry = 0; entry < scenario.frames.size(); ++entry) {
        const ScenarioFrame& frame = scenario.frames[entry];
        for (std::int64_t copy = 0; copy < frame.repeat; ++copy) {
            // As in the game's loop, `running` is tested before every frame.
            if (!game.running || static_cast<std::int64_t>(frame_number) >= max_frames) return;
            const std::string where = "frames[" + std::to_string(entry) + "]";
            stop_if_asked(where);
            // With the previous frame at 100, a dt of 16 and repeat 3, `frame.t` is 116 and the
            // copies play at 116, 132 and 148.
            const Millis t = frame.t + frame.step * static_cast<Millis>(copy);
            clock.set(t);
            // Held keys last through all copies, but events go to the first only; otherwise one
            // key press would count once per copy.
            game::FrameInput input{t, platform::KeySnapshot{frame.held},
                                   copy == 0 ? frame.events : std::vector<platform::Event>{}};
            const game::GameState state = game::run_frame(game, input, services);
            stage.screen.present();
            if (trace != nullptr) {
                trace->write_line(trace_line(frame_number, t, state, game, game::shop_state), where);
            }
            if (frame.capture && captures != nullptr) {
                captures->save(frame_number, encode_png(stage.screen), where);
            }
            // Checked again here because after the last frame no further pass would notice a
            // signal.
            stop_if_asked(where);
            ++frame_number;
        }
    }
}

}  // namespace replay

#include "replay/runner.hpp"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/platform.hpp"
#include "platform/random.hpp"
#include "replay/capture.hpp"
#include "replay/trace.hpp"

namespace replay {

namespace {

std::string capture_name(std::size_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05zu.png", frame);
    return name;
}

}  // namespace

void prepare_capture_folder(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        throw ScenarioError("--captures",
                            "cannot make folder '" + folder.string() + "': " + error.message());
    }
    if (!fs::is_directory(folder, error)) {
        throw ScenarioError("--captures", "'" + folder.string() + "' is not a folder");
    }
    // Permission bits say little (root ignores them, a read-only mount does
    // not show in them): write and remove a file to be sure.
    const fs::path probe = folder / ".brelvane-replay-probe";
    {
        std::ofstream out(probe, std::ios::binary);
        if (!out || !(out << 'x') || !out.flush()) {
            throw ScenarioError("--captures", "cannot write into folder '" + folder.string() + "'");
        }
    }
    fs::remove(probe, error);
}

void run_scenario(const Scenario& scenario, std::ostream& trace,
                  const std::optional<std::filesystem::path>& captures) {
    const platform::Platform layer(platform::Backend::headless);
    const game::Fonts fonts = game::init_fonts();
    platform::Frame screen = platform::Frame::offscreen(game::SCREEN_W, game::SCREEN_H);
    platform::Random random = scenario.seed ? platform::random_from_seed(*scenario.seed)
                                            : platform::random_from_entropy();
    platform::FixedClock clock;

    game::Game game = scenario.start.game;
    game::shop_state = scenario.start.shop;
    game::Services services{screen, fonts, random, clock};

    std::size_t frame_number = 0;
    for (std::size_t entry = 0; entry < scenario.frames.size(); ++entry) {
        const ScenarioFrame& frame = scenario.frames[entry];
        for (std::int64_t copy = 0; copy < frame.repeat; ++copy) {
            // As in the game's loop, `running` is tested before every frame.
            if (!game.running) return;
            const Millis t = frame.t + frame.step * static_cast<Millis>(copy);
            clock.set(t);
            game::FrameInput input{t, platform::KeySnapshot{frame.held},
                                   copy == 0 ? frame.events : std::vector<platform::Event>{}};
            const game::GameState state = game::run_frame(game, input, services);
            screen.present();
            trace << trace_line(frame_number, t, state, game, game::shop_state) << '\n';
            if (frame.capture && captures) {
                const std::filesystem::path file = *captures / capture_name(frame_number);
                try {
                    save_png(screen, file.string());
                } catch (const platform::Error& error) {
                    throw ScenarioError("frames[" + std::to_string(entry) + "].capture", error.what());
                }
            }
            ++frame_number;
        }
    }
}

}  // namespace replay

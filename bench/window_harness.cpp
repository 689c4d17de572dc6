// SPDX-License-Identifier: MIT
// The game's own loop in a real window, for a fixed number of frames, with
// the time of each present recorded. It runs what `game::run_game` runs (the
// layer, the window, the limiter, the fonts, `run_frame`, present, wait); the
// game itself reads no environment and takes no arguments, so measuring
// happens here rather than inside it.
//
//   window_harness select FRAMES LAUNCH_REALTIME_NS   level select throughout
//   window_harness play FRAMES LAUNCH_REALTIME_NS     level 3, firing now and
//       then and starting again when a game ends, as a player would
//   window_harness fonts                              face file and pixel sizes
// A fourth word, `full`, makes the window full screen first (as F11 does) and
// measures from the second second on, once the window manager has resized it.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "frame_stats.hpp"
#include "game/main.hpp"
#include "platform/hooks/hooks.hpp"

namespace {

namespace keys = platform::keys;

platform::Event key(platform::KeyCode code) { return {platform::Event::Kind::key_down, code}; }

int print_fonts() {
    const platform::Platform layer(platform::Backend::headless);
    const game::Fonts fonts = game::init_fonts();
    std::printf("%s %d %d\n", platform::default_face_file().c_str(), fonts.title_font.pixel_size(),
                fonts.small_font.pixel_size());
    return 0;
}

int run(bool play, bool full, std::size_t frames, std::int64_t launch_ns) {
    bench::FrameStats stats(launch_ns, frames);
    platform::FaceLookup face;  // while the display opens, as the game does
    const platform::Platform layer(platform::Backend::window);
    const game::Fonts fonts = game::init_fonts(face.file());
    platform::Frame screen = platform::Frame::open_window(game::SCREEN_W, game::SCREEN_H, "Brelvane Shooter");
    platform::FrameLimiter clock(game::FPS);
    platform::Random random = platform::random_from_entropy();
    game::Game game;
    const platform::TickClock ticks;
    game::Services services{screen, fonts, random, ticks};
    const std::size_t unmeasured = full ? game::FPS : 0;
    if (full) platform::toggle_full_screen(screen);
    for (std::size_t n = 0; n < frames + unmeasured && game.running; ++n) {
        const bool measured = n >= unmeasured;
        game::FrameInput input;
        input.frame_time = ticks.now();
        input.keys = platform::sample_keys();
        input.events = platform::poll_events();
        if (play) {
            const game::GameState state = game::current_state(game);
            if (state == game::GameState::level_select) {
                input.events.push_back(key(keys::NUM_3));
            } else if (state == game::GameState::game_over) {
                input.events.push_back(key(keys::R));
                input.events.push_back(key(keys::NUM_3));
            } else if (n % 12 == 0) {
                input.events.push_back(key(keys::SPACE));
            }
        }
        game::run_frame(game, input, services);
        screen.present();
        if (measured) stats.presented();
        clock.wait();
        if (measured) stats.woke();
    }
    const char* name = play ? (full ? "game_play_full" : "game_play")
                            : (full ? "game_level_select_full" : "game_level_select");
    stats.print(name);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "fonts") return print_fonts();
        const bool full = argc == 5 && std::string(argv[4]) == "full";
        if ((mode == "select" || mode == "play") && (argc == 4 || full)) {
            return run(mode == "play", full, std::strtoull(argv[2], nullptr, 10),
                       std::strtoll(argv[3], nullptr, 10));
        }
        std::fprintf(stderr, "usage: %s select|play FRAMES LAUNCH_REALTIME_NS [full] | fonts\n", argv[0]);
        return 2;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "window_harness: %s\n", failure.what());
        return 1;
    }
}

// SPDX-License-Identifier: MIT
#include "support/headless.hpp"

namespace support {

namespace {

// The controllers map their controls as the game maps them.
platform::Platform started_layer() {
    // This runs once, as the initialiser of the static in `layer`, so the mapping is installed
    // before the platform object is built.
    platform::use_pad_mapping(game::pad_mapping());
    return platform::Platform(platform::Backend::headless);
}

}  // namespace

platform::Platform& layer() {
    static platform::Platform instance = started_layer();
    return instance;
}

const game::Fonts& fonts() {
    layer();
    // The call to `layer` comes first so that the platform exists before a font is loaded. It also
    // fixes the end of the process: function statics are destroyed in reverse order of
    // construction, so the fonts go before the platform.
    static const game::Fonts instance = game::init_fonts();
    return instance;
}

platform::Frame cleared_frame() {
    layer();
    platform::Frame frame = platform::Frame::offscreen(game::SCREEN_W, game::SCREEN_H);
    frame.clear();
    return frame;
}

platform::Event key_down(platform::KeyCode key) {
    return {platform::Event::Kind::key_down, key};
}

platform::Event quit_event() { return {platform::Event::Kind::quit, 0}; }

// The comma expression runs `layer()` before the offscreen frame is made, so a test needs no
// set-up call of its own.
Driver::Driver(std::uint64_t seed, Picture picture)
    : screen((layer(), picture == Picture::full
                           ? platform::Frame::offscreen(game::SCREEN_W, game::SCREEN_H)
                           : platform::Frame::offscreen(1, 1))),
      random(platform::random_from_seed(seed)) {
    // The shop state is a global, not a member of `game`, so without this a new driver would
    // inherit the amulets and hit points of the one before. Two drivers alive together share it.
    game::reset_shop_hp();
}

game::GameState Driver::frame(std::uint64_t time, std::vector<platform::KeyCode> held,
                              std::vector<platform::Event> events) {
    clock.set(time);
    game::FrameInput input{time, platform::KeySnapshot{std::move(held)}, std::move(events)};
    game::Services services{screen, fonts(), random, clock};
    return game::run_frame(game, input, services);
}

// This expects a driver that has played no frames: the key 1 at 1016 has to arrive on level
// select.
void play_into(Driver& driver, game::GameState state) {
    driver.frame(1000);
    if (state == game::GameState::level_select) return;
    driver.frame(1016, {}, {key_down(platform::keys::NUM_1)});
    if (state == game::GameState::shop_open) driver.frame(1032, {}, {key_down(platform::keys::P)});
    if (state == game::GameState::game_over) {
        driver.game.enemies_list.push_back({380, 290.0, game::EnemyType::red, 2});
        driver.frame(1032);
    }
}

}  // namespace support

// SPDX-License-Identifier: MIT
#include "support/headless.hpp"

namespace support {

platform::Platform& layer() {
    static platform::Platform instance(platform::Backend::headless);
    return instance;
}

const game::Fonts& fonts() {
    layer();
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

Driver::Driver(std::uint64_t seed, Picture picture)
    : screen((layer(), picture == Picture::full
                           ? platform::Frame::offscreen(game::SCREEN_W, game::SCREEN_H)
                           : platform::Frame::offscreen(1, 1))),
      random(platform::random_from_seed(seed)) {
    game::reset_shop_hp();
}

game::GameState Driver::frame(std::uint64_t time, std::vector<platform::KeyCode> held,
                              std::vector<platform::Event> events) {
    clock.set(time);
    game::FrameInput input{time, platform::KeySnapshot{std::move(held)}, std::move(events)};
    game::Services services{screen, fonts(), random, clock};
    return game::run_frame(game, input, services);
}

}  // namespace support

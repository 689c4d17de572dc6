/*
 * Runs two headless frames through one game, an empty one that must stay on level select and one
 * with the 1 key that must start play, then checks a white pixel and saves the picture.
 */
#include <gtest/gtest.h>

#include "game/main.hpp"

TEST(Smoke, LevelSelectFrameDraws) {
    platform::Platform layer(platform::Backend::headless);
    auto screen = platform::Frame::offscreen(800, 600);
    auto fonts = game::init_fonts();
    auto random = platform::random_from_seed(1);
    game::Game g;
    game::Services services{screen, fonts, random};
    game::FrameInput input;
    EXPECT_EQ(game::run_frame(g, input, services), game::GameState::level_select);
    input.events = {{platform::Event::Kind::key_down, platform::keys::NUM_1}};
    EXPECT_EQ(game::run_frame(g, input, services), game::GameState::playing);
    EXPECT_EQ(screen.pixel(380, 290), game::WHITE);
    screen.save_png("/tmp/smoke.png");
}

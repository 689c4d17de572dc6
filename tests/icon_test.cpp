// SPDX-License-Identifier: MIT
// The icon as the game draws it: every rectangle at the game's own size when
// the icon is drawn at 128 pixels, every count four times that at 256, and at
// the small sizes the gaps that keep the health bar and the two enemy shots
// apart still black after flooring.
#include <gtest/gtest.h>

#include <string>

#include "game/icon.hpp"
#include "platform/hooks/hooks.hpp"
#include "support/headless.hpp"
#include "support/pixels.hpp"

namespace {

using platform::Color;
using support::BLACK;
using support::BLUE;
using support::GREEN;
using support::PINK;
using support::RED;
using support::WHITE;

platform::Frame drawn_icon(int size) {
    support::layer();
    platform::Frame frame = platform::Frame::offscreen(size, size);
    game::draw_icon(frame);
    return frame;
}

TEST(Icon, AtTheGameScaleEveryBoxHasItsGameSize) {
    struct Row {
        int size;
        int white;  // the 50 x 30 ship and one 5 x 15 bullet
        int red;    // the 40 x 30 body and a 20 x 3 health bar
        int blue;   // a 40 x 30 body
        int green;  // two 5 x 15 shots
        int pink;   // a 40 x 30 body cut by the corner to 32 x 20
    };
    for (const Row& row : {Row{128, 1575, 1260, 1200, 150, 640},
                           Row{256, 4 * 1575, 4 * 1260, 4 * 1200, 4 * 150, 4 * 640}}) {
        SCOPED_TRACE(row.size);
        const platform::Frame icon = drawn_icon(row.size);
        EXPECT_EQ(support::count_colour(icon, WHITE), row.white);
        EXPECT_EQ(support::count_colour(icon, RED), row.red);
        EXPECT_EQ(support::count_colour(icon, BLUE), row.blue);
        EXPECT_EQ(support::count_colour(icon, GREEN), row.green);
        EXPECT_EQ(support::count_colour(icon, PINK), row.pink);
        // Nothing else: the rest is the black field.
        EXPECT_EQ(support::count_colour(icon, BLACK),
                  row.size * row.size - row.white - row.red - row.blue - row.green - row.pink);
    }
}

TEST(Icon, SmallSizesKeepTheGapsBlack) {
    struct Probe {
        int size;
        int x;
        int y;
        Color colour;
        const char* what;
    };
    for (const Probe& p : {
             Probe{48, 3, 3, RED, "health bar"},
             Probe{48, 3, 4, BLACK, "gap under the health bar"},
             Probe{48, 3, 5, RED, "red body"},
             Probe{48, 35, 22, GREEN, "first shot"},
             Probe{48, 38, 22, BLACK, "gap between the shots"},
             Probe{48, 39, 22, GREEN, "second shot"},
             Probe{64, 3, 5, RED, "health bar"},
             Probe{64, 3, 6, BLACK, "gap under the health bar"},
             Probe{64, 3, 7, RED, "red body"},
             Probe{64, 49, 30, GREEN, "first shot"},
             Probe{64, 50, 30, BLACK, "gap between the shots"},
             Probe{64, 52, 30, GREEN, "second shot"},
         }) {
        SCOPED_TRACE(std::to_string(p.size) + ": " + p.what);
        EXPECT_EQ(platform::pixel(drawn_icon(p.size), p.x, p.y), p.colour);
    }
}

}  // namespace

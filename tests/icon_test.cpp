// The icon as the platform layer draws it: every rectangle at the game's own
// size when the icon is drawn at 128 pixels, every pixel count doubled on
// each axis at 256, and at the small sizes the gaps that keep the health bar
// and the two enemy shots apart still black after flooring.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "game/icon.hpp"
#include "support/headless.hpp"

namespace {

using platform::Color;

constexpr Color kBlack{0, 0, 0};
constexpr Color kWhite{255, 255, 255};
constexpr Color kRed{255, 0, 0};
constexpr Color kGreen{0, 255, 0};
constexpr Color kBlue{0, 0, 255};
constexpr Color kPink{255, 192, 203};

platform::Frame drawn_icon(int size) {
    support::layer();
    platform::Frame frame = platform::Frame::offscreen(size, size);
    game::draw_icon(frame);
    return frame;
}

std::map<std::tuple<int, int, int>, int> colour_counts(const platform::Frame& frame) {
    std::map<std::tuple<int, int, int>, int> counts;
    for (const std::uint32_t value : frame.pixels()) {
        ++counts[{static_cast<int>(value >> 16), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>(value & 0xFF)}];
    }
    return counts;
}

std::tuple<int, int, int> key(Color c) { return {c.r, c.g, c.b}; }

TEST(Icon, AtTheGameScaleEveryBoxHasItsGameSize) {
    struct Row {
        int size;
        int ship_and_bullet;  // white: the 50 x 30 ship and one 5 x 15 bullet
        int red;              // the 40 x 30 body and a 20 x 3 health bar
        int blue;             // a 40 x 30 body
        int green;            // two 5 x 15 shots
        int pink;             // a 40 x 30 body cut by the corner to 32 x 20
    };
    for (const Row& row : {Row{128, 1575, 1260, 1200, 150, 640},
                           Row{256, 4 * 1575, 4 * 1260, 4 * 1200, 4 * 150, 4 * 640}}) {
        SCOPED_TRACE(row.size);
        auto counts = colour_counts(drawn_icon(row.size));
        EXPECT_EQ(counts[key(kWhite)], row.ship_and_bullet);
        EXPECT_EQ(counts[key(kRed)], row.red);
        EXPECT_EQ(counts[key(kBlue)], row.blue);
        EXPECT_EQ(counts[key(kGreen)], row.green);
        EXPECT_EQ(counts[key(kPink)], row.pink);
        const int drawn = row.ship_and_bullet + row.red + row.blue + row.green + row.pink;
        EXPECT_EQ(counts[key(kBlack)], row.size * row.size - drawn);
        EXPECT_EQ(counts.size(), 6U) << "only the game's colours and black";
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
             Probe{48, 3, 3, kRed, "health bar"},
             Probe{48, 3, 4, kBlack, "gap under the health bar"},
             Probe{48, 3, 5, kRed, "red body"},
             Probe{48, 35, 22, kGreen, "first shot"},
             Probe{48, 38, 22, kBlack, "gap between the shots"},
             Probe{48, 39, 22, kGreen, "second shot"},
             Probe{64, 3, 5, kRed, "health bar"},
             Probe{64, 3, 6, kBlack, "gap under the health bar"},
             Probe{64, 3, 7, kRed, "red body"},
             Probe{64, 49, 30, kGreen, "first shot"},
             Probe{64, 50, 30, kBlack, "gap between the shots"},
             Probe{64, 52, 30, kGreen, "second shot"},
         }) {
        SCOPED_TRACE(std::to_string(p.size) + ": " + p.what);
        EXPECT_EQ(drawn_icon(p.size).pixel(p.x, p.y), p.colour);
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// Reading the offscreen frame in tests: the game's colours written out once,
// and the few ways the tests look at pixels (a colour count, a box and the
// black around it, a run along a row, the ink of a text).
#pragma once

#include <functional>
#include <vector>

#include "platform/platform.hpp"

namespace support {

using platform::Color;

// The colours as the game's rules give them, written out here and not taken
// from the game's own table, so that a wrong colour in the game shows.
constexpr Color BLACK{0, 0, 0};
constexpr Color WHITE{255, 255, 255};
constexpr Color RED{255, 0, 0};
constexpr Color GREEN{0, 255, 0};
constexpr Color BLUE{0, 0, 255};
constexpr Color PINK{255, 192, 203};
constexpr Color YELLOW{255, 255, 0};
constexpr Color GRAY{128, 128, 128};

// Every pixel of the frame, row by row.
std::vector<Color> all_pixels(const platform::Frame& frame);
int count_colour(const platform::Frame& frame, Color colour);
bool all_black(const platform::Frame& frame);

// The pixels of the box [x, x + w) x [y, y + h) that are not `colour`, and
// those of a band `margin` wide around it that are not black; only pixels
// inside the frame count.
int box_mismatches(const platform::Frame& frame, Color colour, int x, int y, int w, int h,
                   int margin);

// Whether every pixel of [x0, x1) x [y0, y1) is `colour`.
bool all_of(const platform::Frame& frame, Color colour, int x0, int y0, int x1, int y1);

// The pixels of `colour` along row y from x on, up to the first other one.
int run_of(const platform::Frame& frame, Color colour, int x, int y);

// Text is drawn over black in these tests, so an antialiased pixel of a text
// is its colour scaled down: a text is known by the channels it lights.
bool lit(Color c);
bool reddish(Color c);
bool yellowish(Color c);
bool bluish(Color c);
bool whitish(Color c);

using PixelTest = std::function<bool(Color)>;

// The smallest box holding every matching pixel of [x0, x1) x [y0, y1);
// `count` 0 when none matches.
struct Ink {
    int left = 1 << 20;
    int top = 1 << 20;
    int right = -1;
    int bottom = -1;
    int count = 0;
};

Ink ink_in(const platform::Frame& frame, int x0, int y0, int x1, int y1, const PixelTest& match);

}  // namespace support

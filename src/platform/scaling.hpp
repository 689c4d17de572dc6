// SPDX-License-Identifier: MIT
// Where the game's fixed-size frame goes in a window of any size, and which
// frame pixel each window pixel shows. Pure arithmetic, no SDL: the one place
// the scaling rule lives, used by the window's present and tested as a table.
//
// The rule: the largest rectangle of the frame's exact shape (for 800 x 600,
// 4q x 3q pixels) that fits the drawable, centred, with black bars on the
// rest; each window pixel shows the frame pixel under its centre (nearest
// neighbour). At whole-number scales that repeats every frame pixel exactly k
// times, so text and rectangle edges stay crisp; in between, edges stay sharp
// and widths differ by at most one window pixel. docs/display.md says why.
#pragma once

namespace platform {

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    friend constexpr bool operator==(Rect, Rect) = default;
};

// The destination of a frame_w x frame_h frame in a drawable_w x drawable_h
// drawable. Empty (w and h 0, centred) when not even the frame's smallest
// whole-pixel shape fits.
Rect fit_frame(int frame_w, int frame_h, int drawable_w, int drawable_h);

// The largest window surface the game takes: no side over 16384 pixels and
// no more pixels than 2^25 (128 MiB), which an 8K screen's 7680 x 4320 fits.
constexpr int WINDOW_SIDE_AT_MOST = 16384;
constexpr long long WINDOW_PIXELS_AT_MOST = 1LL << 25;
bool too_large_a_window(int w, int h);
// The size to ask of a window whose w x h drawable is too large: the same
// shape, within both limits. When a surface even of a size within them could
// not be had (`failed`), the frame's own size, so the picture shows at 1x.
Rect bounded_window(int w, int h, bool failed, int frame_w, int frame_h);
// How many of a window's own units make `pixels` of its drawable, when the
// window is `window_units` wide (or high) and its drawable `drawable_pixels`:
// a desktop that scales windows gives them more pixels than units. At least 1.
int pixels_to_window_units(int pixels, int window_units, int drawable_pixels);

// The source pixel (column or row) that destination pixel `i` of a span of
// `target` pixels shows, when `source` pixels are spread over it.
int nearest_source(int i, int source, int target);

}  // namespace platform

// SPDX-License-Identifier: MIT
// A look into a window frame's present, for the present test. It is one of
// the tests' hooks (brelvane_platform_hooks, which the game does not link),
// so the game carries none of it. Nothing here names an SDL type.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.hpp"
#include "platform/scaling.hpp"

namespace platform {

class WindowProbe {
public:
    // The window's drawable, in pixels.
    static Rect drawable(const Frame& window);
    // The frame as its last present left it, 0xRRGGBB row by row: what the
    // window is meant to show, scaled.
    static std::vector<std::uint32_t> frame_pixels(const Frame& window);
    // What the last present sent, in window pixels: the whole drawable when
    // it sent everything, nothing when it sent nothing (or failed).
    static std::vector<Rect> sent(const Frame& window);
    // Pixels x0 .. x0 + count - 1 of row y of the window's surface, as 0xRRGGBB.
    static void window_row(const Frame& window, int y, int x0, int count, std::uint32_t* out);
    // True while the frame is drawn where the window cannot see it.
    static bool parked(const Frame& window);
    // Queues what the window system says when it lost the window's pixels.
    static void queue_expose(const Frame& window);
    // Sets the window's size, as a window manager would.
    static void resize(Frame& window, int w, int h);
    // Off, every frame is drawn at once and whole, as an offscreen frame is;
    // on (as the game runs), the present draws only where the frame changed.
    static void draw_changes_only(Frame& window, bool on);
};

}  // namespace platform

// SPDX-License-Identifier: MIT
#include "game/icon.hpp"

namespace game {

void draw_icon(platform::Frame& frame) {
    // The width alone sets the scale, so the frame must be square: 64 pixels give 0.5, and a
    // 40-unit enemy is drawn 20 wide.
    const double scale = static_cast<double>(frame.width()) / ICON_UNITS;
    frame.clear();
    for (const IconRect& rect : ICON_RECTS) {
        frame.fill_rect(rect.color, rect.x * scale, rect.y * scale, rect.w * scale, rect.h * scale);
    }
}

void set_window_icon(platform::Frame& window) {
    platform::Frame picture = platform::Frame::offscreen(WINDOW_ICON_SIZE, WINDOW_ICON_SIZE);
    draw_icon(picture);
    window.set_icon(picture);
}

}  // namespace game

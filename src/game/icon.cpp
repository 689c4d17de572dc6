#include "game/icon.hpp"

namespace game {

void draw_icon(platform::Frame& frame) {
    const double scale = static_cast<double>(frame.width()) / ICON_UNITS;
    frame.clear();
    for (const IconRect& rect : ICON_RECTS) {
        frame.fill_rect(rect.color, rect.x * scale, rect.y * scale, rect.w * scale, rect.h * scale);
    }
}

}  // namespace game

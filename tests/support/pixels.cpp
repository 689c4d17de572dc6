// SPDX-License-Identifier: MIT
#include "support/pixels.hpp"
#include "platform/hooks/hooks.hpp"

#include <algorithm>

namespace support {

std::vector<Color> all_pixels(const platform::Frame& frame) {
    std::vector<Color> pixels;
    pixels.reserve(static_cast<std::size_t>(frame.width()) * static_cast<std::size_t>(frame.height()));
    for (const std::uint32_t value : platform::pixels(frame)) {
        // Each packed value holds red in bits 16 to 23, green in 8 to 15 and blue in the low byte;
        // the casts drop everything above. 0xFFC0CB becomes {255, 192, 203}, which equals PINK.
        pixels.push_back({static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                          static_cast<std::uint8_t>(value)});
    }
    return pixels;
}

int count_colour(const platform::Frame& frame, Color colour) {
    const std::vector<Color> pixels = all_pixels(frame);
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), colour));
}

bool all_black(const platform::Frame& frame) {
    return count_colour(frame, BLACK) == frame.width() * frame.height();
}

int box_mismatches(const platform::Frame& frame, Color colour, int x, int y, int w, int h,
                   int margin) {
    int mismatches = 0;
    // The scan covers box and band together, clamped to the frame. With x = 10, w = 4 and margin =
    // 2 it visits columns 8 to 15 and expects `colour` in 10 to 13, black in the rest.
    for (int py = std::max(0, y - margin); py < std::min(frame.height(), y + h + margin); ++py) {
        for (int px = std::max(0, x - margin); px < std::min(frame.width(), x + w + margin); ++px) {
            const bool inside = px >= x && px < x + w && py >= y && py < y + h;
            if (platform::pixel(frame, px, py) != (inside ? colour : BLACK)) ++mismatches;
        }
    }
    return mismatches;
}

// Coordinates are not clamped here, so the caller keeps the rectangle inside the frame. An empty
// rectangle gives true.
bool all_of(const platform::Frame& frame, Color colour, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (platform::pixel(frame, x, y) != colour) return false;
        }
    }
    return true;
}

// The width test comes first, so the run ends at the right edge without reading past it; x and y
// themselves are not checked.
int run_of(const platform::Frame& frame, Color colour, int x, int y) {
    int n = 0;
    while (x + n < frame.width() && platform::pixel(frame, x + n, y) == colour) ++n;
    return n;
}

bool lit(Color c) { return c.r > 0 || c.g > 0 || c.b > 0; }
bool reddish(Color c) { return c.r > 0 && c.g == 0 && c.b == 0; }
// Equal channels stay equal when scaled down together, so the exact comparison still holds on
// dimmed edge pixels; black fails on c.r > 0.
bool yellowish(Color c) { return c.r > 0 && c.r == c.g && c.b == 0; }
bool bluish(Color c) { return c.b > 0 && c.r == 0 && c.g == 0; }
bool whitish(Color c) { return c.r > 0 && c.r == c.g && c.g == c.b; }

Ink ink_in(const platform::Frame& frame, int x0, int y0, int x1, int y1, const PixelTest& match) {
    Ink ink;
    for (int y = std::max(y0, 0); y < std::min(y1, frame.height()); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, frame.width()); ++x) {
            if (!match(platform::pixel(frame, x, y))) continue;
            ++ink.count;
            // The starting values of `Ink` make the first match set all four sides. Right and
            // bottom are inclusive: matches at columns 5 and 9 span 9 - 5 + 1 = 5 pixels.
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

}  // namespace support

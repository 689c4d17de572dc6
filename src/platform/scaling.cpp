// SPDX-License-Identifier: MIT
#include "platform/scaling.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace platform {

Rect fit_frame(int frame_w, int frame_h, int drawable_w, int drawable_h) {
    // The frame's shape in lowest terms (4 x 3 for 800 x 600): only whole
    // multiples of it keep the shape exactly.
    const int unit = std::gcd(frame_w, frame_h);
    const int shape_w = frame_w / unit;
    const int shape_h = frame_h / unit;
    const int q = std::max(0, std::min(drawable_w / shape_w, drawable_h / shape_h));
    const int w = shape_w * q;
    const int h = shape_h * q;
    return {std::max(0, drawable_w - w) / 2, std::max(0, drawable_h - h) / 2, w, h};
}

bool too_large_a_window(int w, int h) {
    return w > WINDOW_SIDE_AT_MOST || h > WINDOW_SIDE_AT_MOST ||
           static_cast<long long>(w) * h > WINDOW_PIXELS_AT_MOST;
}

Rect bounded_window(int w, int h, bool failed, int frame_w, int frame_h) {
    if (failed || w <= 0 || h <= 0) return {0, 0, frame_w, frame_h};
    const double area = static_cast<double>(w) * h;
    const double shrink =
        std::min({1.0, static_cast<double>(WINDOW_SIDE_AT_MOST) / w,
                  static_cast<double>(WINDOW_SIDE_AT_MOST) / h,
                  std::sqrt(static_cast<double>(WINDOW_PIXELS_AT_MOST) / area)});
    const int bounded_w = std::max(1, static_cast<int>(w * shrink));
    int bounded_h = std::max(1, static_cast<int>(h * shrink));
    // Rounding may leave the area a row over the limit.
    while (too_large_a_window(bounded_w, bounded_h)) --bounded_h;
    return {0, 0, bounded_w, bounded_h};
}

int pixels_to_window_units(int pixels, int window_units, int drawable_pixels) {
    if (drawable_pixels <= 0) return std::max(1, pixels);
    return std::max(1, static_cast<int>(std::int64_t{pixels} * window_units / drawable_pixels));
}

int nearest_source(int i, int source, int target) {
    // The centre of destination pixel i, (i + 1/2) * source / target, floored;
    // in 64 bits so that no window size can overflow.
    const std::int64_t at = (2 * std::int64_t{i} + 1) * source / (2 * std::int64_t{target});
    return static_cast<int>(at);
}

}  // namespace platform

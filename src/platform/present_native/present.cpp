// SPDX-License-Identifier: MIT
// A desktop window's pixels are SDL's own window surface, sized to the
// drawable in pixels (larger than the window's size on a desktop that scales
// windows), and SDL sends the boxes to the window system.
#include "platform/window_pixels.hpp"

namespace platform::detail {

struct WindowPixels::Port {
    SDL_Window* window;
};

WindowPixels::WindowPixels(SDL_Window* window) : port_(new Port{window}) {}
WindowPixels::~WindowPixels() = default;

void WindowPixels::size(int& w, int& h) const { SDL_GetWindowSizeInPixels(port_->window, &w, &h); }

// SDL tells of a lost picture by an expose event, or by a failed update.
bool WindowPixels::lost() const { return false; }

SDL_Surface* WindowPixels::surface() { return SDL_GetWindowSurface(port_->window); }

int WindowPixels::send_whole() { return SDL_UpdateWindowSurface(port_->window); }

int WindowPixels::send(const SDL_Rect* boxes, int count) {
    return SDL_UpdateWindowSurfaceRects(port_->window, boxes, count);
}

}  // namespace platform::detail

// SPDX-License-Identifier: MIT
// The pixels a window shows and how they reach the screen: the one part of
// the window's present that differs by port (one version per port, chosen by
// the build). A desktop window hands out SDL's own window surface and sends
// its boxes with SDL; a browser's canvas gets a surface of its own pixels
// (its CSS box times the display's pixel ratio) and takes the boxes straight
// from the game's memory. window_output.hpp does everything else the same
// way everywhere: the scaling rule, the black bars, which boxes changed.
// Only src/platform includes this header.
#pragma once

#include <memory>

#include "platform/native.hpp"

namespace platform::detail {

class WindowPixels {
public:
    explicit WindowPixels(SDL_Window* window);
    ~WindowPixels();
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

    // The drawable's size in pixels, which `surface()` would have now.
    void size(int& w, int& h) const;
    // True when what the window shows was lost outside the game's presents
    // (the page cleared the canvas), so the next frame must be sent whole.
    bool lost() const;
    // The surface of the drawable's pixels, at `size()`; null when none can
    // be had. Valid until the next call.
    SDL_Surface* surface();
    // Sends all of the surface, or only `boxes`. Non-zero when the surface
    // went stale under the present and must be had anew.
    int send_whole();
    int send(const SDL_Rect* boxes, int count);

private:
    struct Port;  // what the port keeps, in its own file
    std::unique_ptr<Port> port_;
};

}  // namespace platform::detail

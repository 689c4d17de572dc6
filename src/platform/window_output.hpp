// SPDX-License-Identifier: MIT
// How a window frame's picture reaches the window. Only src/platform includes
// this header.
//
// The frame is always drawn at its own size, exactly as an offscreen frame
// is. When the window's drawable holds it at one window pixel per frame
// pixel, the frame draws straight into the window's surface and presenting
// copies nothing more. Otherwise it draws into a frame-sized surface of the
// window's pixel format, and presenting scales that into the window by the
// rule of scaling.hpp, with black bars. Only the frame rows that differ from
// what the window already shows are scaled and sent again.
#pragma once

#include <vector>

#include "platform/native.hpp"
#include "platform/scaling.hpp"

namespace platform::detail {

class WindowOutput {
public:
    WindowOutput(SDL_Window* window, int frame_w, int frame_h);

    // True when the target handed out last no longer fits the window (it was
    // resized, or went full screen, or a present found the surface stale).
    // Whatever draws into the target must then be dropped before `retarget`,
    // which may free it.
    bool stale() const;
    // The surface the next frames are drawn into, frame_w x frame_h.
    SDL_Surface* retarget();
    // True when the target is the window's own surface: the frame is drawn
    // at `picture()`'s place in it, and presenting copies nothing.
    bool direct() const;
    // Where the picture sits in the window's drawable.
    Rect picture() const { return picture_; }
    // Shows what was drawn into the target since the last present.
    void present();
    // The window system lost what the window showed (it was uncovered, say):
    // the next present sends all of it again.
    void exposed() { whole_update_ = true; }

private:
    void scale_changed_rows();
    void scale_all_by_sdl();

    SDL_Window* window_;
    int frame_w_;
    int frame_h_;
    int asked_w_ = -1;  // the drawable size at the last retarget
    int asked_h_ = -1;
    SDL_Surface* window_surface_ = nullptr;  // SDL's own, valid until retarget
    LibraryPtr<SDL_Surface, SDL_FreeSurface> scaled_from_;  // when scaling, else null
    Rect picture_;
    std::vector<int> columns_;        // the frame column each picture column shows
    std::vector<int> rows_;           // the frame row each picture row shows
    std::vector<Uint32> shown_;       // the frame as the window shows it now
    std::vector<bool> changed_;       // per frame row, at this present
    std::vector<SDL_Rect> sent_;      // the window rows this present sends
    bool whole_update_ = true;        // paint the bars and send everything
    bool lost_ = false;
};

// The output of a window frame's window, if it has one (for poll_events).
WindowOutput* output_of(SDL_Window* window);

}  // namespace platform::detail

// SPDX-License-Identifier: MIT
// How a window frame's picture reaches the window. Only src/platform includes
// this header.
//
// The frame is drawn at its own size, with the pixels an offscreen frame
// has. When the window's drawable holds it at one window pixel per frame
// pixel, the frame draws straight into the window's surface. Otherwise it
// draws into a frame-sized surface of the window's pixel format, and
// presenting scales into the window by the rule of scaling.hpp, with black
// bars. Either way the frame's drawing calls are recorded (changes.hpp), and
// presenting sends only the boxes where this frame's calls differ from those
// of the frame the window shows: nothing when nothing changed, all of it
// after the window was resized, uncovered, toggled or its surface lost.
//
// The same boxes decide what is drawn: during a frame the calls are only
// recorded, and the present draws, within each changed box alone (clipped to
// it, over black), the calls that reach into it, in their order. The target
// keeps the last frame's pixels everywhere else, and there the calls that
// decide a pixel are the same as last time (changes.hpp says why), so the
// picture is the one the whole frame would give, at the cost of what
// changed. Whatever makes the whole picture unknown draws the whole frame.
//
// A drawable too large for a bounded surface (larger than any screen), or one
// whose surface cannot be had, does not stop the game: the frame is drawn
// into a frame-sized surface the window never sees, and the window is asked
// to come back to the largest size that can be had.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/changes.hpp"
#include "platform/native.hpp"
#include "platform/scaling.hpp"
#include "platform/window_pixels.hpp"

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
    // at `picture()`'s place in it.
    bool direct() const { return !scaled_from_ && window_surface_ != nullptr; }
    // Where the picture sits in the window's drawable.
    Rect picture() const { return picture_; }

    // The frame's drawing calls, recorded as the frame makes them; a text's
    // texture must stay valid until the present.
    void start_frame();
    void add_rect(Rect box, std::uint32_t rgb);
    void add_panel(Rect box, std::uint8_t alpha);
    void add_text(Rect box, const std::string& content, SDL_Texture* texture);
    // True while a frame is under way whose calls the present draws: the
    // frame then draws nothing itself, its clear included.
    bool defers() const { return started_ && draws_changes_only_; }
    // Draws what the frame recorded, where it changed, with `renderer`, and
    // shows what was drawn into the target since `start_frame`.
    void present(SDL_Renderer* renderer);
    // Off, every frame draws at once and whole, as offscreen frames do: what
    // drawing only the changes must be the same as (the present test).
    void draw_changes_only(bool on) { draws_changes_only_ = on; }
    // The window system lost what the window showed (it was uncovered): the
    // next present sends all of it.
    void exposed() { whole_update_ = true; }
    // The window went in or out of full screen, which may leave SDL's surface
    // stale even where the size stays: the next frame gets a fresh one and
    // sends all of it.
    void toggled() { lost_ = true; }

    // What the last present sent, in window pixels (the whole drawable when
    // `sent_whole()`), for the present test's picture of the window.
    const std::vector<SDL_Rect>& sent() const { return sent_; }
    bool sent_whole() const { return sent_whole_; }
    bool sent_something() const { return sent_whole_ || !sent_.empty(); }
    SDL_Surface* window_surface() const { return window_surface_; }
    SDL_Surface* target() const { return scaled_from_ ? scaled_from_.get() : window_surface_; }

private:
    SDL_Surface* park(bool failed);
    void map_frame_to_picture();
    void scale(Rect frame_box);
    void scale_changes();
    void scale_all_by_sdl();
    void draw_recorded(SDL_Renderer* renderer, const std::vector<Rect>* boxes);
    void draw_call(SDL_Renderer* renderer, std::size_t call);

    SDL_Window* window_;
    WindowPixels pixels_;            // the drawable's pixels, as the port has them
    int frame_w_;
    int frame_h_;
    int asked_w_ = -1;  // the drawable size at the last retarget
    int asked_h_ = -1;
    int parked_at_w_ = -1;  // the drawable size the window was last asked to leave
    int parked_at_h_ = -1;
    SDL_Surface* window_surface_ = nullptr;  // SDL's own, valid until retarget; null when parked
    LibraryPtr<SDL_Surface, SDL_FreeSurface> scaled_from_;  // when scaling or parked, else null
    Rect picture_;
    std::vector<int> columns_;       // the frame column each picture column shows
    std::vector<int> rows_;          // the frame row each picture row shows
    std::vector<int> first_column_;  // per frame column (and one past): the first picture
    std::vector<int> first_row_;     // column showing it or one after it; rows alike
    DrawingList drawn_;              // this frame's calls
    std::vector<SDL_Texture*> drawn_textures_;  // per call: a text's texture, else null
    DrawingList shown_;              // the calls of the frame the window shows
    ChangeFinder changes_;
    std::vector<SDL_Rect> sent_;     // what this present sends, in window pixels
    bool sent_whole_ = false;
    bool started_ = false;           // a frame was started since the last present
    bool whole_update_ = true;       // paint the bars and send everything
    bool lost_ = false;
    bool started_once_ = false;      // a surface was had once: the game is under way
    bool draws_changes_only_ = true;
};

// The output of a window frame's window, if it has one (for poll_events).
WindowOutput* output_of(SDL_Window* window);

}  // namespace platform::detail

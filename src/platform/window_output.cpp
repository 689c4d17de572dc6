// SPDX-License-Identifier: MIT
#include "platform/window_output.hpp"

#include <algorithm>
#include <cstring>

namespace platform::detail {

namespace {
constexpr const char* OUTPUT_KEY = "brelvane.output";

}  // namespace

void ReleaseOutput::operator()(WindowOutput* output) const noexcept { delete output; }

WindowOutput* output_of(SDL_Window* window) {
    if (window == nullptr) return nullptr;
    return static_cast<WindowOutput*>(SDL_GetWindowData(window, OUTPUT_KEY));
}

WindowOutput::WindowOutput(SDL_Window* window, int frame_w, int frame_h)
    : window_(window), pixels_(window), frame_w_(frame_w), frame_h_(frame_h) {
    SDL_SetWindowData(window, OUTPUT_KEY, this);
}

bool WindowOutput::stale() const {
    int w = 0;
    int h = 0;
    pixels_.size(w, h);
    return lost_ || pixels_.lost() || w != asked_w_ || h != asked_h_;
}

SDL_Surface* WindowOutput::retarget() {
    pixels_.size(asked_w_, asked_h_);
    lost_ = false;
    whole_update_ = true;
    window_surface_ = nullptr;
    // A window larger than any screen would cost a surface of its size:
    // gigabytes, or an allocation that fails mid-play.
    if (too_large_a_window(asked_w_, asked_h_)) return park(false);
    // The window's surface is the size of its drawable in pixels, which on a
    // desktop that scales windows is larger than the window's own size.
    window_surface_ = pixels_.surface();
    // At the start, a window that cannot show anything is a failure to say;
    // in play, the game runs on.
    if (window_surface_ == nullptr && !started_once_) {
        fail("cannot create the renderer: no surface for the window");
    }
    started_once_ = true;
    if (window_surface_ == nullptr) return park(true);
    picture_ = fit_frame(frame_w_, frame_h_, window_surface_->w, window_surface_->h);
    if (picture_.w == frame_w_ && picture_.h == frame_h_) {
        // One window pixel per frame pixel: the frame draws into the window
        // itself, offset to the picture's place.
        scaled_from_.reset();
        return window_surface_;
    }
    const Uint32 format = window_surface_->format->format;
    if (!scaled_from_ || scaled_from_->format->format != format) {
        scaled_from_.reset(SDL_CreateRGBSurfaceWithFormat(0, frame_w_, frame_h_, 32, format));
        if (!scaled_from_) fail("cannot create the window's frame");
    }
    map_frame_to_picture();
    return scaled_from_.get();
}

// The frame goes on being drawn, into a surface the window never sees, and
// the window is asked, once for each size it took, to come back to one whose
// surface can be had. A window manager may refuse; the game runs on.
SDL_Surface* WindowOutput::park(bool failed) {
    picture_ = {};
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const Rect wanted = bounded_window(asked_w_, asked_h_, failed, frame_w_, frame_h_);
    if (asked_w_ > 0 && asked_h_ > 0 && (asked_w_ != parked_at_w_ || asked_h_ != parked_at_h_)) {
        parked_at_w_ = asked_w_;
        parked_at_h_ = asked_h_;
        // The request is in the window's own units, which a desktop that
        // scales windows makes smaller than pixels.
        SDL_SetWindowSize(window_, pixels_to_window_units(wanted.w, w, asked_w_),
                          pixels_to_window_units(wanted.h, h, asked_h_));
    }
    if (!scaled_from_) {
        Uint32 format = SDL_GetWindowPixelFormat(window_);
        if (format == SDL_PIXELFORMAT_UNKNOWN || SDL_BYTESPERPIXEL(format) != 4) {
            format = SDL_PIXELFORMAT_RGB888;
        }
        scaled_from_.reset(SDL_CreateRGBSurfaceWithFormat(0, frame_w_, frame_h_, 32, format));
        if (!scaled_from_) fail("cannot create the window's frame");
    }
    return scaled_from_.get();
}

void WindowOutput::map_frame_to_picture() {
    const auto spread = [](int source, int target, std::vector<int>& shows, std::vector<int>& first) {
        shows.resize(static_cast<std::size_t>(target));
        first.assign(static_cast<std::size_t>(source) + 1, target);
        for (int i = target; i-- > 0;) {
            const int from = nearest_source(i, source, target);
            shows[static_cast<std::size_t>(i)] = from;
            // Sources rise with i, so going down the first that shows `from`
            // or later is the last one seen.
            for (int s = from; s >= 0 && first[static_cast<std::size_t>(s)] > i; --s) {
                first[static_cast<std::size_t>(s)] = i;
            }
        }
    };
    spread(frame_w_, picture_.w, columns_, first_column_);
    spread(frame_h_, picture_.h, rows_, first_row_);
}

void WindowOutput::start_frame() {
    drawn_.clear();
    drawn_textures_.clear();
    started_ = true;
}

void WindowOutput::add_rect(Rect box, std::uint32_t rgb) {
    drawn_.add_rect(box, rgb);
    drawn_textures_.push_back(nullptr);
}

void WindowOutput::add_panel(Rect box, std::uint8_t alpha) {
    drawn_.add_panel(box, alpha);
    drawn_textures_.push_back(nullptr);
}

void WindowOutput::add_text(Rect box, const std::string& content, SDL_Texture* texture) {
    drawn_.add_text(box, content);
    drawn_textures_.push_back(texture);
}

void WindowOutput::draw_call(SDL_Renderer* renderer, std::size_t call) {
    const Drawing& drawing = drawn_[call];
    const SDL_Rect rect{drawing.box.x, drawing.box.y, drawing.box.w, drawing.box.h};
    switch (drawing.kind) {
    case Drawing::Kind::rect:
        paint_rect(renderer, rect,
                   {static_cast<std::uint8_t>(drawing.value >> 16), static_cast<std::uint8_t>(drawing.value >> 8),
                    static_cast<std::uint8_t>(drawing.value)});
        break;
    case Drawing::Kind::panel: paint_panel(renderer, rect, static_cast<std::uint8_t>(drawing.value)); break;
    case Drawing::Kind::text: paint_text(renderer, drawn_textures_[call], rect); break;
    }
}

// The recorded calls, over black: all of them over the cleared target when
// `boxes` is null, else within each box alone those that reach into it.
void WindowOutput::draw_recorded(SDL_Renderer* renderer, const std::vector<Rect>* boxes) {
    if (boxes == nullptr) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        if (SDL_RenderClear(renderer) != 0) fail("cannot clear the frame");
        for (std::size_t i = 0; i < drawn_.size(); ++i) draw_call(renderer, i);
        return;
    }
    for (const Rect& box : *boxes) {
        const SDL_Rect clip{box.x, box.y, box.w, box.h};
        if (SDL_RenderSetClipRect(renderer, &clip) != 0) fail("cannot clip the frame");
        paint_rect(renderer, clip, {0, 0, 0});
        for (std::size_t i = 0; i < drawn_.size(); ++i) {
            const Rect meets = intersection(drawn_[i].box, box);
            if (meets.w > 0 && meets.h > 0) draw_call(renderer, i);
        }
    }
    if (SDL_RenderSetClipRect(renderer, nullptr) != 0) fail("cannot clip the frame");
}

// Nearest neighbour by lookup, for the picture pixels that show the frame's
// `frame_box`; a window row that shows the same frame row as the one above it
// is a copy of that row.
void WindowOutput::scale(Rect frame_box) {
    const int left = first_column_[static_cast<std::size_t>(frame_box.x)];
    const int right = first_column_[static_cast<std::size_t>(frame_box.x + frame_box.w)];
    const int top = first_row_[static_cast<std::size_t>(frame_box.y)];
    const int bottom = first_row_[static_cast<std::size_t>(frame_box.y + frame_box.h)];
    if (right <= left || bottom <= top) return;  // below 1x, a box may show nowhere
    const SDL_Surface* in = scaled_from_.get();
    SDL_Surface* out = window_surface_;
    const auto* in_bytes = static_cast<const Uint8*>(in->pixels);
    auto* out_bytes = static_cast<Uint8*>(out->pixels);
    const std::size_t row_bytes = static_cast<std::size_t>(right - left) * 4;
    int above_shows = -1;
    const Uint32* above = nullptr;
    for (int y = top; y < bottom; ++y) {
        const int source = rows_[static_cast<std::size_t>(y)];
        auto* row = reinterpret_cast<Uint32*>(out_bytes + (picture_.y + y) * out->pitch) + picture_.x;
        if (source == above_shows) {
            std::memcpy(row + left, above + left, row_bytes);
        } else {
            const auto* from = reinterpret_cast<const Uint32*>(in_bytes + source * in->pitch);
            for (int x = left; x < right; ++x) row[x] = from[columns_[static_cast<std::size_t>(x)]];
            above_shows = source;
        }
        above = row;
    }
    sent_.push_back({picture_.x + left, picture_.y + top, right - left, bottom - top});
}

void WindowOutput::scale_all_by_sdl() {
    SDL_Rect to{picture_.x, picture_.y, picture_.w, picture_.h};
    if (SDL_BlitScaled(scaled_from_.get(), nullptr, window_surface_, &to) != 0) lost_ = true;
    sent_.assign(1, to);
}

void WindowOutput::present(SDL_Renderer* renderer) {
    sent_.clear();
    sent_whole_ = false;
    // Without a frame started since the last present, the target holds
    // drawing that no list describes: send all of it.
    const bool whole = whole_update_ || !started_;
    const bool deferred = defers();
    started_ = false;
    const Rect frame{0, 0, frame_w_, frame_h_};
    // Parked, the target is drawn whole: nothing the window showed is known.
    const std::vector<Rect>* changed =
        whole || window_surface_ == nullptr ? nullptr : &changes_.changed(shown_, drawn_, frame);
    if (deferred) draw_recorded(renderer, changed);
    SDL_RenderFlush(renderer);
    if (window_surface_ == nullptr) {
        // Parked: nothing reaches the window until it has a surface again.
        shown_.swap(drawn_);
        return;
    }
    if (scaled_from_ && window_surface_->format->BytesPerPixel != 4) {
        scale_all_by_sdl();  // a display of fewer bits per pixel: rare, and SDL knows it
    } else if (whole) {
        if (scaled_from_) {
            SDL_FillRect(window_surface_, nullptr, SDL_MapRGB(window_surface_->format, 0, 0, 0));
            scale(frame);
        }
    } else {
        for (const Rect& box : *changed) {
            if (scaled_from_) {
                scale(box);
            } else {
                sent_.push_back({picture_.x + box.x, picture_.y + box.y, box.w, box.h});
            }
        }
    }
    int status = 0;
    if (whole) {
        status = pixels_.send_whole();
        sent_whole_ = true;
    } else if (!sent_.empty()) {
        status = pixels_.send(sent_.data(), static_cast<int>(sent_.size()));
    }
    // A surface that went stale under us (the window changed size inside
    // SDL) is made anew at the next frame's start, and sent whole.
    if (status != 0) {
        lost_ = true;
        sent_.clear();
        sent_whole_ = false;
    }
    whole_update_ = false;
    shown_.swap(drawn_);
}

}  // namespace platform::detail

// SPDX-License-Identifier: MIT
#include "platform/window_output.hpp"

#include <cstring>

namespace platform::detail {

namespace {
constexpr const char* OUTPUT_KEY = "brelvane.output";
}

void ReleaseOutput::operator()(WindowOutput* output) const noexcept { delete output; }

WindowOutput* output_of(SDL_Window* window) {
    if (window == nullptr) return nullptr;
    return static_cast<WindowOutput*>(SDL_GetWindowData(window, OUTPUT_KEY));
}

WindowOutput::WindowOutput(SDL_Window* window, int frame_w, int frame_h)
    : window_(window), frame_w_(frame_w), frame_h_(frame_h) {
    SDL_SetWindowData(window, OUTPUT_KEY, this);
}

bool WindowOutput::stale() const {
    int w = 0;
    int h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    return lost_ || w != asked_w_ || h != asked_h_;
}

bool WindowOutput::direct() const { return !scaled_from_; }

SDL_Surface* WindowOutput::retarget() {
    SDL_GetWindowSizeInPixels(window_, &asked_w_, &asked_h_);
    lost_ = false;
    whole_update_ = true;
    // The window's surface is the size of its drawable in pixels, which on a
    // desktop that scales windows is larger than the window's own size.
    window_surface_ = SDL_GetWindowSurface(window_);
    if (window_surface_ == nullptr) fail("cannot create the renderer: no surface for the window");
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
    columns_.resize(static_cast<std::size_t>(picture_.w));
    for (int x = 0; x < picture_.w; ++x) {
        columns_[static_cast<std::size_t>(x)] = nearest_source(x, frame_w_, picture_.w);
    }
    rows_.resize(static_cast<std::size_t>(picture_.h));
    for (int y = 0; y < picture_.h; ++y) {
        rows_[static_cast<std::size_t>(y)] = nearest_source(y, frame_h_, picture_.h);
    }
    const auto frame_pixels = static_cast<std::size_t>(frame_w_) * static_cast<std::size_t>(frame_h_);
    shown_.assign(frame_pixels, 0);
    changed_.assign(static_cast<std::size_t>(frame_h_), true);
    return scaled_from_.get();
}

void WindowOutput::scale_changed_rows() {
    const SDL_Surface* in = scaled_from_.get();
    SDL_Surface* out = window_surface_;
    const auto* in_bytes = static_cast<const Uint8*>(in->pixels);
    auto* out_bytes = static_cast<Uint8*>(out->pixels);
    const std::size_t frame_row_bytes = static_cast<std::size_t>(frame_w_) * 4;

    // Which frame rows differ from what the window shows: during play most
    // of the field is black from one frame to the next, and the screens
    // besides play hardly change at all.
    for (int y = 0; y < frame_h_; ++y) {
        const Uint8* now = in_bytes + y * in->pitch;
        Uint32* before = shown_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame_w_);
        const bool differs = whole_update_ || std::memcmp(now, before, frame_row_bytes) != 0;
        changed_[static_cast<std::size_t>(y)] = differs;
        if (differs) std::memcpy(before, now, frame_row_bytes);
    }

    // Nearest neighbour by lookup; a window row that shows the same frame
    // row as the one above it is a copy of that row.
    sent_.clear();
    const std::size_t row_bytes = static_cast<std::size_t>(picture_.w) * 4;
    int above_shows = -1;
    const Uint32* above = nullptr;
    for (int y = 0; y < picture_.h; ++y) {
        const int source = rows_[static_cast<std::size_t>(y)];
        if (!changed_[static_cast<std::size_t>(source)]) continue;
        auto* row = reinterpret_cast<Uint32*>(out_bytes + (picture_.y + y) * out->pitch) + picture_.x;
        if (source == above_shows) {
            std::memcpy(row, above, row_bytes);
        } else {
            const auto* from = reinterpret_cast<const Uint32*>(in_bytes + source * in->pitch);
            for (std::size_t x = 0; x < columns_.size(); ++x) row[x] = from[columns_[x]];
            above_shows = source;
        }
        above = row;
        if (!sent_.empty() && sent_.back().y + sent_.back().h == picture_.y + y) {
            ++sent_.back().h;
        } else {
            sent_.push_back({picture_.x, picture_.y + y, picture_.w, 1});
        }
    }
}

void WindowOutput::scale_all_by_sdl() {
    SDL_Rect to{picture_.x, picture_.y, picture_.w, picture_.h};
    if (SDL_BlitScaled(scaled_from_.get(), nullptr, window_surface_, &to) != 0) lost_ = true;
    sent_.assign(1, to);
}

void WindowOutput::present() {
    if (scaled_from_) {
        if (whole_update_) {
            SDL_FillRect(window_surface_, nullptr, SDL_MapRGB(window_surface_->format, 0, 0, 0));
        }
        if (window_surface_->format->BytesPerPixel == 4) {
            scale_changed_rows();
        } else {
            scale_all_by_sdl();  // a display of fewer bits per pixel: rare, and SDL knows it
        }
    } else {
        sent_.assign(1, SDL_Rect{picture_.x, picture_.y, picture_.w, picture_.h});
    }
    // The bars do not change from frame to frame: after the first present of
    // a target only the picture, or what changed of it, is sent again.
    int status = 0;
    if (whole_update_ || picture_.w == 0) {
        status = SDL_UpdateWindowSurface(window_);
    } else if (!sent_.empty()) {
        status = SDL_UpdateWindowSurfaceRects(window_, sent_.data(), static_cast<int>(sent_.size()));
    }
    // A surface that went stale under us (the window changed size inside
    // SDL) is made anew at the next frame's start.
    if (status != 0) lost_ = true;
    whole_update_ = false;
}

}  // namespace platform::detail

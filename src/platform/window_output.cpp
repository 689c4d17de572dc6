#include "platform/window_output.hpp"

#include <cstring>

namespace platform::detail {

void ReleaseOutput::operator()(WindowOutput* output) const noexcept { delete output; }

WindowOutput::WindowOutput(SDL_Window* window, int frame_w, int frame_h)
    : window_(window), frame_w_(frame_w), frame_h_(frame_h) {}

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
    if (window_surface_ == nullptr) {
        fail("cannot create the renderer: no surface for the window");
    }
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
    return scaled_from_.get();
}

void WindowOutput::scale_into(SDL_Surface* out) {
    const SDL_Surface* in = scaled_from_.get();
    if (in->format->BytesPerPixel != 4 || out->format->BytesPerPixel != 4) {
        SDL_Rect to{picture_.x, picture_.y, picture_.w, picture_.h};
        if (SDL_BlitScaled(scaled_from_.get(), nullptr, out, &to) != 0) lost_ = true;
        return;
    }
    // Nearest neighbour by lookup: a window row that shows the same frame row
    // as the one above it is a copy of that row.
    const auto* in_bytes = static_cast<const Uint8*>(in->pixels);
    auto* out_bytes = static_cast<Uint8*>(out->pixels);
    const std::size_t row_bytes = static_cast<std::size_t>(picture_.w) * 4;
    int shown = -1;
    const Uint32* above = nullptr;
    for (int y = 0; y < picture_.h; ++y) {
        const int source = nearest_source(y, frame_h_, picture_.h);
        auto* row = reinterpret_cast<Uint32*>(out_bytes + (picture_.y + y) * out->pitch) + picture_.x;
        if (source == shown) {
            std::memcpy(row, above, row_bytes);
        } else {
            const auto* from = reinterpret_cast<const Uint32*>(in_bytes + source * in->pitch);
            for (std::size_t x = 0; x < columns_.size(); ++x) row[x] = from[columns_[x]];
            shown = source;
        }
        above = row;
    }
}

void WindowOutput::present() {
    if (scaled_from_) {
        if (whole_update_) SDL_FillRect(window_surface_, nullptr, SDL_MapRGB(window_surface_->format, 0, 0, 0));
        scale_into(window_surface_);
    }
    // The bars do not change from frame to frame: after the first present of
    // a target only the picture needs showing again.
    const SDL_Rect shown{picture_.x, picture_.y, picture_.w, picture_.h};
    const int status = whole_update_ || picture_.w == 0
                           ? SDL_UpdateWindowSurface(window_)
                           : SDL_UpdateWindowSurfaceRects(window_, &shown, 1);
    // A surface that went stale under us (the window changed size inside
    // SDL) is remade at the next frame's start.
    if (status != 0) lost_ = true;
    whole_update_ = false;
}

}  // namespace platform::detail

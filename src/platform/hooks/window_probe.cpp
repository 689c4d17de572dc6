// SPDX-License-Identifier: MIT
#include "platform/hooks/window_probe.hpp"

#include <cstring>

#include "platform/native.hpp"
#include "platform/window_output.hpp"

namespace platform {

namespace {

// Reads what a window frame's present left behind and nudges the window from outside. Queries go
// from the frame to its canvas and on to its window output, which holds the render target, the
// list of sent rectangles and the window's surface; a frame without an output is refused with an
// exception. Pixels from either surface pass through one conversion to 0xRRGGBB, so the frame and
// the window can be compared directly. Other calls queue an expose, change the window's size or
// switch how the output draws.
const detail::WindowOutput& output(const detail::Canvas& canvas) {
    if (!canvas.output) throw Error("only a window frame has a window to look into");
    return *canvas.output;
}

std::uint32_t rgb_of(const SDL_Surface* surface, int x, int y) {
    Uint32 value = 0;
    // Reads four bytes per pixel, so the surface must have a 32-bit format. The position is not
    // checked here; callers keep it inside the surface.
    std::memcpy(&value, static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4,
                sizeof value);
    // The dummy driver's and X's usual format already is 0x00RRGGBB.
    if (surface->format->format == SDL_PIXELFORMAT_RGB888) return value & 0xFFFFFF;
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    // Packs the channels with red highest: 0x12, 0x34 and 0x56 give 0x123456.
    return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

}  // namespace

Rect WindowProbe::drawable(const Frame& window) {
    int w = 0;
    int h = 0;
    // Asks for the size in pixels, which on a high-density display can be larger than the window's
    // size in screen units.
    SDL_GetWindowSizeInPixels(detail::CanvasOf::of(window).window.get(), &w, &h);
    return {0, 0, w, h};
}

std::vector<std::uint32_t> WindowProbe::frame_pixels(const Frame& window) {
    const detail::WindowOutput& out = output(detail::CanvasOf::of(window));
    // Draw calls still waiting in SDL's batch must reach the target before its memory is read.
    SDL_RenderFlush(detail::CanvasOf::of(window).renderer.get());
    const SDL_Surface* target = out.target();
    // Drawn straight into the window, the frame sits at the picture's place.
    const Rect at = out.direct() ? out.picture() : Rect{0, 0, window.width(), window.height()};
    std::vector<std::uint32_t> all;
    all.reserve(static_cast<std::size_t>(window.width()) * static_cast<std::size_t>(window.height()));
    for (int y = 0; y < window.height(); ++y) {
        for (int x = 0; x < window.width(); ++x) all.push_back(rgb_of(target, at.x + x, at.y + y));
    }
    return all;
}

std::vector<Rect> WindowProbe::sent(const Frame& window) {
    const detail::WindowOutput& out = output(detail::CanvasOf::of(window));
    // A whole present is answered with the full drawable, without consulting the list of
    // rectangles.
    if (out.sent_whole()) return {drawable(window)};
    std::vector<Rect> rects;
    for (const SDL_Rect& r : out.sent()) rects.push_back({r.x, r.y, r.w, r.h});
    return rects;
}

void WindowProbe::window_row(const Frame& window, int y, int x0, int count, std::uint32_t* out) {
    const SDL_Surface* surface = output(detail::CanvasOf::of(window)).window_surface();
    // The surface is null while the frame is parked, the same condition parked() reports, so there
    // is no row to read. The caller supplies room for count values and a row that lies within the
    // surface.
    if (surface == nullptr) throw Error("the window has no surface");
    for (int i = 0; i < count; ++i) out[i] = rgb_of(surface, x0 + i, y);
}

bool WindowProbe::parked(const Frame& window) {
    return output(detail::CanvasOf::of(window)).window_surface() == nullptr;
}

void WindowProbe::queue_expose(const Frame& window) {
    SDL_Event raw{};
    raw.type = SDL_WINDOWEVENT;
    raw.window.event = SDL_WINDOWEVENT_EXPOSED;
    // The event carries the window's id, so whoever handles it can tell which window it concerns.
    raw.window.windowID = SDL_GetWindowID(detail::CanvasOf::of(window).window.get());
    if (SDL_PushEvent(&raw) < 0) fail("cannot queue an expose");
}

void WindowProbe::resize(Frame& window, int w, int h) {
    SDL_SetWindowSize(detail::CanvasOf::of(window).window.get(), w, h);
}

void WindowProbe::draw_changes_only(Frame& window, bool on) {
    detail::Canvas& canvas = detail::CanvasOf::of(window);
    // The check is repeated here because output() hands back a const reference, and this call has
    // to change the output.
    if (!canvas.output) throw Error("only a window frame draws its changes alone");
    canvas.output->draw_changes_only(on);
}

}  // namespace platform

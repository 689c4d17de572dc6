// SPDX-License-Identifier: MIT
#include <cmath>
#include <cstring>

#include "platform/native.hpp"
#include "platform/window_output.hpp"

namespace platform {

void detail::Release::operator()(Canvas* canvas) const noexcept { delete canvas; }

// Desktop full screen keeps the display's own mode, so nothing switches, and
// SDL gives the window back its earlier size and place when it leaves. A
// window manager that refuses leaves the window as it was: no failure.
void detail::toggle_full_screen(SDL_Window* window) {
    if (window == nullptr) return;
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (WindowOutput* output = output_of(window)) output->toggled();
}

PixelSpan pixel_span(double start, double size) {
    const double first = std::floor(start);
    const double end = std::floor(start + size);
    return {static_cast<int>(first), static_cast<int>(end - first)};
}

Platform::Platform(Backend backend, std::string_view app_id) {
    // No timer subsystem: the game's clock is SDL's tick count and its own
    // sleep to a deadline, which need none, and starting it (a thread SDL
    // waits for) was 3 to 4 ms of the window's start.
    const Uint32 flags = backend == Backend::window     ? SDL_INIT_VIDEO | SDL_INIT_EVENTS
                         : backend == Backend::headless ? SDL_INIT_EVENTS
                                                        : 0;
    if (backend == Backend::window) {
        detail::name_windows(app_id);
        detail::open_display(flags);
    } else {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // With no subsystem, SDL_Init would still open the session bus.
        if (flags != 0 && SDL_Init(flags) != 0) fail("cannot initialise SDL");
    }
    if (TTF_Init() != 0) {
        SDL_Quit();
        throw Error(std::string("cannot initialise SDL_ttf: ") + TTF_GetError());
    }
    if (backend == Backend::window) detail::start_controllers();
}

Platform::~Platform() {
    detail::close_controllers();
    TTF_Quit();
    SDL_Quit();
}

Frame::Frame(detail::Owned<detail::Canvas> canvas, int width, int height)
    : canvas_(std::move(canvas)), width_(width), height_(height) {}

Frame Frame::open_window(int width, int height, const std::string& caption) {
    detail::Owned<detail::Canvas> canvas(new detail::Canvas);
    // Resizable, with no size limits: the player and the window manager may
    // make it any size, full screen included, and the frame is scaled to fit.
    canvas->window.reset(SDL_CreateWindow(
        caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
        SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!canvas->window) fail("cannot open the window");
    // Rectangles and text at 800 x 600 need no GPU: SDL's software renderer
    // on the window's own surface starts in a fraction of the time a GL
    // context takes, costs a fraction of the CPU and memory per frame, and
    // draws exactly the pixels of the offscreen frames the tests read.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    canvas->output.reset(new detail::WindowOutput(canvas->window.get(), width, height));
    Frame frame(std::move(canvas), width, height);
    frame.retarget();
    return frame;
}

void Frame::retarget() {
    detail::Canvas& canvas = *canvas_;
    // The text images belong to the renderer, and the renderer draws on a
    // surface that the window may be about to free.
    canvas.texts.entries.clear();
    canvas.texts.uncached.clear();
    canvas.texts.waiting.clear();
    canvas.renderer.reset();
    canvas.renderer.reset(SDL_CreateSoftwareRenderer(canvas.output->retarget()));
    if (!canvas.renderer) fail("cannot create the renderer");
    if (canvas.output->direct()) {
        const Rect at = canvas.output->picture();
        const SDL_Rect viewport{at.x, at.y, at.w, at.h};
        if (SDL_RenderSetViewport(canvas.renderer.get(), &viewport) != 0) {
            fail("cannot place the frame in the window");
        }
    }
}

Frame Frame::offscreen(int width, int height) {
    detail::Owned<detail::Canvas> canvas(new detail::Canvas);
    canvas->surface.reset(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!canvas->surface) fail("cannot create the offscreen surface");
    canvas->renderer.reset(SDL_CreateSoftwareRenderer(canvas->surface.get()));
    if (!canvas->renderer) fail("cannot create the software renderer");
    return Frame(std::move(canvas), width, height);
}

void Frame::clear() {
    if (canvas_->output) {
        if (canvas_->output->stale()) retarget();
        canvas_->output->start_frame();
    }
    canvas_->texts.start_frame();
    // A window's present draws the frame, where it changed, over black.
    if (canvas_->output && canvas_->output->defers()) return;
    SDL_Renderer* renderer = canvas_->renderer.get();
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    if (SDL_RenderClear(renderer) != 0) fail("cannot clear the frame");
}

void Frame::present() {
    SDL_Renderer* renderer = canvas_->renderer.get();
    if (canvas_->output) {
        canvas_->output->present(renderer);
    } else {
        SDL_RenderFlush(renderer);
    }
}

void detail::paint_rect(SDL_Renderer* renderer, const SDL_Rect& rect, Color color) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, 255);
    if (SDL_RenderFillRect(renderer, &rect) != 0) fail("cannot draw a rectangle");
}

void detail::paint_panel(SDL_Renderer* renderer, const SDL_Rect& rect, std::uint8_t alpha) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, alpha);
    if (SDL_RenderFillRect(renderer, &rect) != 0) fail("cannot draw a panel");
}

void detail::paint_text(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& rect) {
    if (SDL_RenderCopy(renderer, texture, nullptr, &rect) != 0) fail("cannot draw text");
}

void Frame::fill_rect(Color color, double x, double y, double w, double h) {
    const PixelSpan across = pixel_span(x, w);
    const PixelSpan down = pixel_span(y, h);
    if (across.size <= 0 || down.size <= 0) return;
    const SDL_Rect rect{across.start, down.start, across.size, down.size};
    if (canvas_->output) {
        const std::uint32_t rgb = (std::uint32_t{color.r} << 16) | (std::uint32_t{color.g} << 8) | color.b;
        canvas_->output->add_rect({rect.x, rect.y, rect.w, rect.h}, rgb);
        if (canvas_->output->defers()) return;
    }
    detail::paint_rect(canvas_->renderer.get(), rect, color);
}

void Frame::outline_rect(Color color, int x, int y, int w, int h, int line_width) {
    fill_rect(color, x, y, w, line_width);
    fill_rect(color, x, y + h - line_width, w, line_width);
    fill_rect(color, x, y, line_width, h);
    fill_rect(color, x + w - line_width, y, line_width, h);
}

void Frame::translucent_panel(int w, int h, std::uint8_t alpha, int x, int y) {
    if (canvas_->output) {
        canvas_->output->add_panel({x, y, w, h}, alpha);
        if (canvas_->output->defers()) return;
    }
    detail::paint_panel(canvas_->renderer.get(), {x, y, w, h}, alpha);
}

void Frame::set_icon(const Frame& picture) {
    if (!canvas_->window || !picture.canvas_->surface) {
        throw Error("a window's icon comes from an offscreen frame");
    }
    SDL_RenderFlush(picture.canvas_->renderer.get());
    SDL_SetWindowIcon(canvas_->window.get(), picture.canvas_->surface.get());
}

}  // namespace platform

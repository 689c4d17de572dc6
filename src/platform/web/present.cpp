// SPDX-License-Identifier: MIT
// A browser's canvas holds the screen's own pixels: its CSS box times the
// display's pixel ratio, rounded, so the picture is as sharp as a desktop
// window of that many pixels. The game draws into a surface of that size in
// its own memory, in the canvas's byte order (R, G, B, A), and each changed
// box goes to the canvas with putImageData from an ImageData that views that
// memory: nothing is copied on the way, and the ImageData is made anew only
// when the size changes or the memory grew (which moves it).
//
// SDL's own window surface is not used: it is sized in CSS pixels, sends
// the whole of it at every present, and cannot be made for a canvas of no
// height (an iframe collapsed to nothing), where this one simply sends
// nothing and the game goes on.
#include <emscripten.h>

#include "platform/window_pixels.hpp"

namespace platform::detail {

namespace {

// What the page keeps of the canvas. Its size is measured again only when
// its box was resized (a window resize, a rotation, browser zoom, the page's
// layout) or the display's pixel ratio changed (zoom again, or a move to a
// screen of another ratio). The ratio is read at every frame, a property
// read: a media query on the resolution would say the same by an event, but
// chromium sends none when the ratio is emulated, as the browser test does.
// A window resize also means SDL has set the canvas's size itself, which
// clears it.
EM_JS(void, watch_canvas, (), {
    var state = {
        moved: true, lost: false, ratio: 0, w: 0, h: 0, knownW: -1, knownH: -1,
        context: null, image: null, pixels: 0
    };
    Module.brelvaneCanvas = state;
    new ResizeObserver(function() { state.moved = true; }).observe(Module.canvas);
    window.addEventListener("resize", function() { state.moved = true; state.lost = true; });
});

EM_JS(void, canvas_size, (int* size), {
    var state = Module.brelvaneCanvas;
    var ratio = window.devicePixelRatio || 1;
    if (state.moved || state.ratio !== ratio) {
        var box = Module.canvas.getBoundingClientRect();
        state.w = Math.round(box.width * ratio);
        state.h = Math.round(box.height * ratio);
        state.ratio = ratio;
        state.moved = false;
    }
    HEAP32[size >> 2] = state.w;
    HEAP32[(size >> 2) + 1] = state.h;
});

// Something else set the canvas's size (SDL on a resize, its full screen),
// which clears what it showed.
EM_JS(int, canvas_lost, (), {
    var state = Module.brelvaneCanvas;
    var canvas = Module.canvas;
    return state.lost || canvas.width !== state.knownW || canvas.height !== state.knownH;
});

// Setting a canvas's size clears it, even to the size it has: only a new
// size is set.
EM_JS(void, take_canvas, (int w, int h), {
    var state = Module.brelvaneCanvas;
    var canvas = Module.canvas;
    if (canvas.width !== w) canvas.width = w;
    if (canvas.height !== h) canvas.height = h;
    state.knownW = w;
    state.knownH = h;
    state.lost = false;
    state.image = null;
});

EM_JS(void, put_boxes, (const void* pixels, int w, int h, const int* boxes, int count), {
    if (w <= 0 || h <= 0) return;
    var state = Module.brelvaneCanvas;
    if (!state.context) state.context = Module.canvas.getContext("2d", {alpha: false});
    var image = state.image;
    if (!image || image.data.buffer !== HEAPU8.buffer || state.pixels !== pixels) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, w * h * 4), w, h);
        state.image = image;
        state.pixels = pixels;
    }
    for (var i = 0; i < count; ++i) {
        var box = (boxes >> 2) + 4 * i;
        state.context.putImageData(image, 0, 0, HEAP32[box], HEAP32[box + 1], HEAP32[box + 2], HEAP32[box + 3]);
    }
    if (!state.shown) {
        state.shown = true;
        if (Module.onFirstFrame) Module.onFirstFrame();
    }
});

// When the game ends, SDL empties the canvas (its size becomes 0 x 0): the
// last picture is kept on the page, in a canvas of its own in its place,
// under the page's message.
EM_JS(void, keep_last_picture, (), {
    var canvas = Module.canvas;
    if (!canvas.width || !canvas.height || !canvas.parentNode) return;
    var copy = document.createElement("canvas");
    copy.id = "last-picture";
    copy.width = canvas.width;
    copy.height = canvas.height;
    copy.getContext("2d").drawImage(canvas, 0, 0);
    canvas.parentNode.insertBefore(copy, canvas);
    canvas.style.display = "none";
});

// The canvas premultiplies by alpha, so a pixel of alpha 0 would be a hole:
// every pixel sent is made opaque first (drawing leaves alpha undefined).
void make_opaque(SDL_Surface* surface, const SDL_Rect& box) {
    const Uint32 opaque = surface->format->Amask;
    auto* bytes = static_cast<Uint8*>(surface->pixels);
    for (int y = box.y; y < box.y + box.h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(bytes + y * surface->pitch);
        for (int x = box.x; x < box.x + box.w; ++x) row[x] |= opaque;
    }
}

}  // namespace

struct WindowPixels::Port {
    LibraryPtr<SDL_Surface, SDL_FreeSurface> surface;
};

// The game's one window is the page's canvas.
WindowPixels::WindowPixels(SDL_Window*) : port_(std::make_unique<Port>()) {
    watch_canvas();
}

WindowPixels::~WindowPixels() { keep_last_picture(); }

void WindowPixels::size(int& w, int& h) const {
    int measured[2] = {0, 0};
    canvas_size(measured);
    w = measured[0];
    h = measured[1];
}

bool WindowPixels::lost() const { return canvas_lost() != 0; }

SDL_Surface* WindowPixels::surface() {
    int w = 0;
    int h = 0;
    size(w, h);
    const SDL_Surface* had = port_->surface.get();
    if (had == nullptr || had->w != w || had->h != h) {
        // The old one goes first: at a large size two may not fit at once.
        port_->surface.reset();
        port_->surface.reset(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888));
    }
    if (!port_->surface) return nullptr;
    take_canvas(w, h);
    return port_->surface.get();
}

int WindowPixels::send_whole() {
    SDL_Surface* surface = port_->surface.get();
    if (surface == nullptr) return -1;
    const SDL_Rect all{0, 0, surface->w, surface->h};
    return send(&all, 1);
}

int WindowPixels::send(const SDL_Rect* boxes, int count) {
    SDL_Surface* surface = port_->surface.get();
    if (surface == nullptr) return -1;
    for (int i = 0; i < count; ++i) make_opaque(surface, boxes[i]);
    // SDL_Rect is four ints, x, y, w, h, as the page reads them.
    static_assert(sizeof(SDL_Rect) == 4 * sizeof(int));
    put_boxes(surface->pixels, surface->w, surface->h, &boxes[0].x, count);
    return 0;
}

}  // namespace platform::detail

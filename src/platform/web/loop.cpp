// SPDX-License-Identifier: MIT
// The loop in a browser, where the page owns the thread: the page's animation
// callbacks (emscripten_set_main_loop at the display's rate, or unbounded when
// the browser does not limit it) each run a frame when the frame schedule says
// its deadline has come. Nothing here sleeps: emscripten's clock_nanosleep
// ignores TIMER_ABSTIME and busy-waits, as its relative sleeps do.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <memory>
#include <utility>

#include "platform/native.hpp"

namespace platform {

namespace {

struct PageLoop {
    FrameSchedule schedule;
    std::function<bool()> frame;
};

// The page's clock (performance.now), in nanoseconds.
std::int64_t page_now_ns() { return std::llround(emscripten_get_now() * 1e6); }

void on_animation_frame(void* arg) {
    auto* loop = static_cast<PageLoop*>(arg);
    if (!loop->schedule.due(page_now_ns())) return;
    if (loop->frame()) return;
    // The game has ended: no more callbacks, everything the frames owned
    // goes (SDL shuts down with it), and the page says so.
    emscripten_cancel_main_loop();
    emscripten_set_click_callback("#full-screen", nullptr, EM_FALSE, nullptr);
    delete loop;
    emscripten_run_script("if (Module.gameEnded) Module.gameEnded();");
}

// The page's full-screen button does what F11 does. A browser grants full
// screen only while it handles the player's own click or key; SDL asks at
// once from within an event handler it knows, as this one is (registered
// through emscripten's html5 API), and would otherwise wait for a next key.
EM_BOOL on_full_screen_button(int, const EmscriptenMouseEvent*, void*) {
    // The game has one window, SDL's first (SDL numbers them from 1).
    detail::toggle_full_screen(SDL_GetWindowFromID(1));
    return EM_TRUE;
}

}  // namespace

void run_frames(int fps, std::function<bool()> frame) {
    emscripten_set_click_callback("#full-screen", nullptr, EM_FALSE, on_full_screen_button);
    auto loop = std::make_unique<PageLoop>(PageLoop{FrameSchedule(fps, page_now_ns()), std::move(frame)});
    // 0 frames a second: the browser's own animation rate. Not simulating an
    // infinite loop lets run_game and main return; the runtime lives on.
    emscripten_set_main_loop_arg(on_animation_frame, loop.release(), 0, false);
}

}  // namespace platform

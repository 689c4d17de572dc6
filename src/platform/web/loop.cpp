// SPDX-License-Identifier: MIT
// The loop in a browser, where the page owns the thread: the page's animation
// callbacks (emscripten_set_main_loop at the display's rate, or unbounded when
// the browser does not limit it) each run a frame when the frame schedule says
// its deadline has come. Nothing here sleeps: emscripten's clock_nanosleep
// ignores TIMER_ABSTIME and busy-waits, as its relative sleeps do.
//
// A still screen needs no animation callbacks: each one has the browser run
// its whole frame pipeline, compositing included, for a picture that did not
// change. After a frame that sent the canvas nothing the callbacks become
// 16 ms timeouts, and after one that sent something animation callbacks
// again. 16 ms callbacks come a little more often than the 60 Hz deadlines,
// and the schedule takes a callback up to a quarter period early as on
// time, so the schedule runs the same frames either way. The page hears of
// each turn too: a still screen is where it listens for gamepads (index.html
// says why).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <memory>
#include <utility>

#include "platform/native.hpp"
#include "platform/window_output.hpp"

namespace platform {

namespace {

struct PageLoop {
    FrameSchedule schedule;
    std::function<bool()> frame;
    bool animating = true;  // called back by animation callbacks, not timeouts
};

// The page's clock (performance.now), in nanoseconds.
std::int64_t page_now_ns() { return std::llround(emscripten_get_now() * 1e6); }

// The game has one window, SDL's first (SDL numbers them from 1).
SDL_Window* game_window() { return SDL_GetWindowFromID(1); }

EM_JS(void, tell_page_screen_still, (bool still), {
    if (window.brelvanePads) window.brelvanePads.screenStill(still);
});

void follow_what_was_sent(PageLoop& loop) {
    const detail::WindowOutput* output = detail::output_of(game_window());
    const bool sent = output == nullptr || output->sent_something();
    if (sent == loop.animating) return;
    loop.animating = sent;
    tell_page_screen_still(!sent);
    if (sent) {
        emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
    } else {
        emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 16);
    }
}

void on_animation_frame(void* arg) {
    auto* loop = static_cast<PageLoop*>(arg);
    if (!loop->schedule.due(page_now_ns())) return;
    if (loop->frame()) {
        follow_what_was_sent(*loop);
        return;
    }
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
    detail::toggle_full_screen(game_window());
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

// SPDX-License-Identifier: MIT
// What "a display is there" means on a Unix desktop: X11 or Wayland, named by
// DISPLAY or WAYLAND_DISPLAY.
#include <string>

#include "platform/native.hpp"

namespace platform {

namespace {

bool env_set(const char* name) {
    const char* value = SDL_getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

// Without any display named there is nothing to connect to; saying so here
// keeps the window system's own libraries from printing their complaints.
void detail::check_display_named() {
    if (env_set("SDL_VIDEODRIVER")) return;
    if (!env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY")) {
        throw Error("no display available: neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
    // On X alone, probing Wayland first only adds noise on stderr.
    if (!env_set("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
}

// SDL 2 quietly falls back to an invisible driver when no display can be
// opened; a game nobody can see must fail instead, unless that was asked for.
void detail::check_display_visible() {
    if (env_set("SDL_VIDEODRIVER")) return;
    const char* got = SDL_GetCurrentVideoDriver();
    const std::string driver = got ? got : "";
    if (driver.empty() || driver == "offscreen" || driver == "dummy" || driver == "evdev") {
        SDL_Quit();
        throw Error("no display available: SDL found only the '" + driver +
                    "' video driver (is DISPLAY or WAYLAND_DISPLAY set?)");
    }
}

}  // namespace platform

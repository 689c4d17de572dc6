// SPDX-License-Identifier: MIT
// What "a display is there" means where SDL's video driver is the system's
// own (a browser's canvas, Windows' desktop): nothing needs naming first,
// and only SDL's invisible fallbacks are refused.
#include <string>

#include "platform/native.hpp"

namespace platform {

// Only X11 and Wayland desktops match a window to its menu entry by a name
// that SDL sets.
void detail::name_windows(std::string_view) {}

void detail::open_display(Uint32 flags) {
    if (SDL_Init(flags) != 0) fail("no display available: cannot initialise SDL video");
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && *asked != '\0') return;
    const char* got = SDL_GetCurrentVideoDriver();
    const std::string driver = got ? got : "";
    if (driver.empty() || driver == "offscreen" || driver == "dummy") {
        SDL_Quit();
        throw Error("no display available: SDL found only the '" + driver + "' video driver");
    }
}

}  // namespace platform

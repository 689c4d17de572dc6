// SPDX-License-Identifier: MIT
// What "a display is there" means on a Unix desktop: X11 or Wayland, named by
// DISPLAY or WAYLAND_DISPLAY; and the name its windows go by there.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/native.hpp"

namespace platform {

namespace {

std::string env(const char* name) {
    const char* value = SDL_getenv(name);
    return value != nullptr ? value : "";
}

// A value from the environment or from a library, fit for one line: control
// characters as '?', and cut.
std::string in_one_line(std::string text, std::size_t length) {
    if (text.size() > length) text = text.substr(0, length) + "...";
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return text;
}

// Standard error sent to a file of its own while this is alive: Xlib and
// libwayland write their complaints there as lines of their own, and the
// game's one line says what they meant instead.
class HeldStderr {
public:
    HeldStderr() : file_(std::tmpfile()) {
        if (file_ == nullptr) return;
        std::fflush(stderr);
        saved_ = ::dup(2);
        if (saved_ >= 0 && ::dup2(::fileno(file_), 2) < 0) {
            ::close(saved_);
            saved_ = -1;
        }
    }
    ~HeldStderr() {
        release();
        if (file_ != nullptr) std::fclose(file_);
    }
    HeldStderr(const HeldStderr&) = delete;
    HeldStderr& operator=(const HeldStderr&) = delete;

    // Standard error back where it was, and the first 4 KiB written meanwhile.
    std::string release() {
        if (saved_ < 0) return "";
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
        std::string text(4096, '\0');
        std::rewind(file_);
        text.resize(std::fread(text.data(), 1, text.size(), file_));
        return text;
    }

private:
    std::FILE* file_;
    int saved_ = -1;
};

// What the window system said, as the reason in parentheses: its first line,
// or in plain words what it means.
std::string reason_from(const std::string& said) {
    for (const char* refusal : {"uthorization", "No protocol specified", "MIT-MAGIC-COOKIE"}) {
        if (said.find(refusal) != std::string::npos) return "authorisation refused; check XAUTHORITY";
    }
    std::size_t start = said.find_first_not_of(" \n");
    if (start == std::string::npos) return "nothing answers there";
    std::string line = said.substr(start, said.find('\n', start) - start);
    if (line.rfind("error: ", 0) == 0) line.erase(0, 7);  // libwayland's own prefix
    while (!line.empty() && (line.back() == '.' || line.back() == ' ')) line.pop_back();
    return in_one_line(line, 120);
}

// "cannot open display :1 (authorisation refused; check XAUTHORITY)"
std::string cannot_open(const std::string& said) {
    const std::string wayland = env("WAYLAND_DISPLAY");
    const std::string x = env("DISPLAY");
    std::string named;
    if (!wayland.empty()) named = "Wayland display '" + in_one_line(wayland, 60) + "'";
    if (!x.empty()) named += (named.empty() ? "display " : " or display ") + in_one_line(x, 60);
    return "no display available: cannot open " + named + " (" + reason_from(said) + ")";
}

bool invisible(const std::string& driver) {
    return driver.empty() || driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

}  // namespace

// SDL 2 names its windows after the executable unless told otherwise (X11's
// WM_CLASS, the xdg-shell app id on Wayland): a renamed copy or a wrapper
// would no longer match the desktop entry's StartupWMClass. A class the
// player set in the environment wins.
void detail::name_windows(std::string_view app_id) {
    if (app_id.empty()) return;
    const std::string name(app_id);
    for (const char* variable : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"}) {
        SDL_setenv(variable, name.c_str(), 0);
    }
}

void detail::open_display(Uint32 flags) {
    // A driver the player asked for is theirs to judge, its messages too.
    if (!env("SDL_VIDEODRIVER").empty()) {
        if (SDL_Init(flags) != 0) fail("no display available: cannot initialise SDL video");
        return;
    }
    // Without any display named there is nothing to connect to.
    if (env("DISPLAY").empty() && env("WAYLAND_DISPLAY").empty()) {
        throw Error("no display available: neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
    // On X alone, probing Wayland first only adds noise.
    if (env("WAYLAND_DISPLAY").empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    HeldStderr held;
    const bool started = SDL_Init(flags) == 0;
    // SDL 2 quietly falls back to an invisible driver when no display can be
    // opened; a game nobody can see must fail instead.
    const char* driver = started ? SDL_GetCurrentVideoDriver() : nullptr;
    const bool shown = started && !invisible(driver != nullptr ? driver : "");
    const std::string said = held.release();
    if (shown) return;
    if (started) SDL_Quit();
    throw Error(cannot_open(said));
}

}  // namespace platform

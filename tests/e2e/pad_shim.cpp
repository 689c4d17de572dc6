// SPDX-License-Identifier: MIT
// A game controller for the real game under test, made in software inside the
// game's own process: SDL's virtual joysticks exist only in the process that
// attaches them, and no /dev/uinput is needed. Loaded with LD_PRELOAD, it
// reads commands, one a line, from the FIFO named by BRELVANE_PAD_FIFO:
//   attach          connect the controller (the game must open it, with its
//                   window focused, before the next command is taken)
//   button N 0|1    let go of or press SDL game-controller button N
//   axis N VALUE    move raw axis N (sticks and triggers: -32768 to 32767)
//   detach          disconnect it
// One command is taken per frame, at the game's first SDL_PollEvent of that
// frame, on the game's own thread, so a press and its release are two
// frames apart as they would be from a hand. A command that fails ends the
// game at once with a message, so a test cannot miss it. The controller is
// the platform layer's own `VirtualPad`; only the name of the function
// wrapped here is SDL's.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <optional>
#include <sstream>
#include <string>

#include "platform/hooks/virtual_pad.hpp"

namespace {

// The helper is for the game's own process: a program the game runs (its
// font look-up's fc-match) must not load it too.
[[maybe_unused]] const bool preload_kept_to_the_game = [] {
    unsetenv("LD_PRELOAD");
    return true;
}();

struct Shim {
    int fifo = -1;
    std::string partial;
    std::deque<std::string> commands;
    std::optional<platform::VirtualPad> pad;
    bool frame_start = true;
};

// Never destroyed: by the time the process's statics go, the game has shut
// SDL down, and the controller with it.
Shim& shim = *new Shim;

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "pad_shim: %s\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(99);
}

void read_commands() {
    if (shim.fifo < 0) {
        const char* path = std::getenv("BRELVANE_PAD_FIFO");
        if (path == nullptr) die("BRELVANE_PAD_FIFO is not set");
        shim.fifo = open(path, O_RDONLY | O_NONBLOCK);
        if (shim.fifo < 0) die(std::string("cannot open ") + path);
    }
    char buffer[512];
    ssize_t got = 0;
    while ((got = read(shim.fifo, buffer, sizeof buffer)) > 0) {
        shim.partial.append(buffer, static_cast<std::size_t>(got));
    }
    std::size_t end = 0;
    while ((end = shim.partial.find('\n')) != std::string::npos) {
        shim.commands.push_back(shim.partial.substr(0, end));
        shim.partial.erase(0, end + 1);
    }
}

void run(const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "attach") {
        // The controller would start them itself; the game must have.
        if (!platform::controllers_running()) die("the game has not started SDL's game controllers");
        shim.pad.emplace();
        return;
    }
    if (!shim.pad) die("'" + line + "' with no controller attached");
    int number = 0;
    int value = 0;
    if (verb == "button" && words >> number >> value) {
        shim.pad->set_button(static_cast<platform::PadButton>(number), value != 0);
    } else if (verb == "axis" && words >> number >> value) {
        shim.pad->set_axis(static_cast<platform::PadAxis>(number), value);
    } else if (verb == "detach") {
        shim.pad.reset();
    } else {
        die("unknown command '" + line + "'");
    }
}

void next_frame() {
    read_commands();
    // The game opens a controller when it sees it connected, and hears it
    // only while its window has the keyboard; until then a press would reach
    // nobody, so the next command waits.
    if (shim.pad && !shim.pad->heard()) return;
    if (shim.commands.empty()) return;
    const std::string line = shim.commands.front();
    shim.commands.pop_front();
    try {
        run(line);
    } catch (const std::exception& failure) {
        die(failure.what());
    }
}

}  // namespace

// The game takes events until the queue is empty, once per frame.
extern "C" int SDL_PollEvent(void* event) {
    using PollEvent = int (*)(void*);
    static const auto real = reinterpret_cast<PollEvent>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
    if (real == nullptr) die("no SDL_PollEvent to forward to");
    if (shim.frame_start) next_frame();
    const int more = real(event);
    shim.frame_start = more == 0;
    return more;
}

// SPDX-License-Identifier: MIT
// Where the face comes from in a WebAssembly build: the font file in the
// working folder. In a browser that is the root of the page's preloaded files,
// where the build puts it; the replay tool run under node on the real file
// system finds it in the folder it is started in, beside its .js file.
#include <SDL.h>

#include <memory>

#include "platform/platform.hpp"

namespace platform {

namespace {
constexpr const char* BUNDLED_FACE = "DejaVuSans-Bold.ttf";
}

// Nothing to start ahead: the face is a file the game ships.
struct detail::FaceLookupState {};
void detail::Release::operator()(FaceLookupState* lookup) const noexcept { delete lookup; }
FaceLookup::FaceLookup() = default;

std::string FaceLookup::file() {
    // Opening it here, rather than leaving it to the font, names the file that
    // is missing in the one line a player sees.
    const std::unique_ptr<SDL_RWops, decltype(&SDL_RWclose)> probe(SDL_RWFromFile(BUNDLED_FACE, "rb"),
                                                                  &SDL_RWclose);
    if (!probe) throw Error(std::string("no usable font: ") + BUNDLED_FACE + " is missing");
    return BUNDLED_FACE;
}

}  // namespace platform

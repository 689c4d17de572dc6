// SPDX-License-Identifier: MIT
// Where the face comes from on Windows, where the game ships its own: the
// font file that lies beside the program, in the folder the player unpacked.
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
    const std::unique_ptr<char, decltype(&SDL_free)> base(SDL_GetBasePath(), &SDL_free);
    if (!base) {
        throw Error(std::string("no usable font: cannot tell where the game is (") + SDL_GetError() +
                    ")");
    }
    const std::string file = std::string(base.get()) + BUNDLED_FACE;
    // Opening it here, rather than leaving it to the font, names the file that
    // is missing in the one line a player sees.
    const std::unique_ptr<SDL_RWops, decltype(&SDL_RWclose)> probe(SDL_RWFromFile(file.c_str(), "rb"),
                                                                  &SDL_RWclose);
    if (!probe) throw Error("no usable font: " + file + " is missing");
    return file;
}

}  // namespace platform

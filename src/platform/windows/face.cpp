// SPDX-License-Identifier: MIT
// Where the shipped face lies on Windows: beside the program, in the folder
// the player unpacked.
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/native.hpp"

namespace platform {

std::string detail::bundled_face_folder() {
    const std::unique_ptr<char, decltype(&SDL_free)> base(SDL_GetBasePath(), &SDL_free);
    if (!base) {
        throw Error(std::string("no usable font: cannot tell where the game is (") + SDL_GetError() +
                    ")");
    }
    return base.get();
}

}  // namespace platform

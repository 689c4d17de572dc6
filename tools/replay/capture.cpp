#include "replay/capture.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <vector>

namespace replay {

void save_png(const platform::Frame& frame, const std::string& path) {
    // A copy of the offscreen surface, alpha and all, in its own format.
    std::vector<std::uint32_t> pixels = frame.surface_pixels();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), frame.width(), frame.height(), 32, frame.width() * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) {
        throw platform::Error("cannot write '" + path + "': " + SDL_GetError());
    }
    const int written = IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    if (written != 0) throw platform::Error("cannot write '" + path + "': " + IMG_GetError());
}

}  // namespace replay

// SPDX-License-Identifier: MIT
// Captures where the build has no PNG writer (the WebAssembly replay tool,
// built without SDL2_image): asking for them is one clear failure. Traces are
// unaffected, and the native build makes the pictures.
#include "replay/capture.hpp"

namespace replay {

std::string encode_png(const platform::Frame&) {
    throw platform::Error("captures need the native build: this one has no PNG writer (SDL2_image)");
}

}  // namespace replay

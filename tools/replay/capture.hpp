// Captured frames as PNG files, for the replay tool only: the game itself
// never writes pictures, so it links no image library.
#pragma once

#include <string>

#include "platform/platform.hpp"

namespace replay {

// The picture of an offscreen frame as drawn so far, as an 8-bit RGBA PNG
// of the frame's size. Throws `platform::Error` naming the file when it
// cannot be written, or when the frame is a window (which cannot be read).
void save_png(const platform::Frame& frame, const std::string& path);

}  // namespace replay

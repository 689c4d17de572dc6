// SPDX-License-Identifier: MIT
// Captured frames as PNG, for the replay tool only: the game itself never
// writes pictures, so it links no image library.
#pragma once

#include <string>

#include "platform/platform.hpp"

namespace replay {

// The picture of an offscreen frame as drawn so far, as the bytes of an
// 8-bit RGBA PNG of the frame's size, made in memory (writing the file, and
// checking that write, is the caller's). Throws `platform::Error` when the
// frame is a window (which cannot be read) or the PNG cannot be made.
std::string encode_png(const platform::Frame& frame);

}  // namespace replay

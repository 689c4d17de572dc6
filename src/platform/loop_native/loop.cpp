// SPDX-License-Identifier: MIT
// The loop where the program owns its thread: frame, then sleep to the next
// deadline.
#include "platform/platform.hpp"

namespace platform {

void run_frames(int fps, std::function<bool()> frame) {
    FrameLimiter limiter(fps);
    while (frame()) limiter.wait();
}

}  // namespace platform

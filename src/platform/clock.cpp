// SPDX-License-Identifier: MIT
#include <SDL.h>

#include "platform/platform.hpp"

namespace platform {

std::uint64_t tick_count() { return SDL_GetTicks64(); }

FrameLimiter::FrameLimiter(int fps, LimiterClock& clock)
    : clock_(&clock), period_ns_(1'000'000'000 / fps), deadline_ns_(clock.now_ns()) {}

void FrameLimiter::wait() {
    const std::int64_t target = deadline_ns_ + period_ns_;
    const std::int64_t now = clock_->now_ns();
    if (target <= now) {
        deadline_ns_ = now;
        return;
    }
    clock_->sleep_until_ns(target);
    deadline_ns_ = target;
}

}  // namespace platform

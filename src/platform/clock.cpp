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

FrameSchedule::FrameSchedule(int fps, std::int64_t start_ns)
    : period_ns_(1'000'000'000 / fps), deadline_ns_(start_ns) {}

bool FrameSchedule::due(std::int64_t now_ns) {
    const std::int64_t early_ns = period_ns_ / 4;
    if (now_ns < deadline_ns_ - early_ns) return false;
    deadline_ns_ += period_ns_;
    // Past the next deadline as well: as the native limiter does, a fresh
    // schedule from now rather than a hurried frame to catch up.
    if (now_ns >= deadline_ns_) deadline_ns_ = now_ns + period_ns_;
    return true;
}

}  // namespace platform

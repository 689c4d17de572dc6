// SPDX-License-Identifier: MIT
#include <SDL.h>

#include <cerrno>
#include <ctime>

#include "platform/platform.hpp"

namespace platform {

namespace {

class SystemLimiterClock final : public LimiterClock {
public:
    std::int64_t now_ns() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
    }

    void sleep_until_ns(std::int64_t deadline_ns) override {
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(deadline_ns / 1'000'000'000);
        ts.tv_nsec = static_cast<long>(deadline_ns % 1'000'000'000);
        // A signal cuts the sleep short; the deadline is absolute, so sleeping
        // again to it loses nothing.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }
};

}  // namespace

std::uint64_t tick_count() { return SDL_GetTicks64(); }

LimiterClock& system_limiter_clock() {
    static SystemLimiterClock clock;
    return clock;
}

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

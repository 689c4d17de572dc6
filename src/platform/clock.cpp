#include <SDL.h>

#include <cerrno>
#include <ctime>

#include "platform/platform.hpp"

namespace platform {

namespace {

std::int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

void sleep_until_ns(std::int64_t deadline) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(deadline % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

}  // namespace

std::uint64_t tick_count() { return SDL_GetTicks64(); }

FrameLimiter::FrameLimiter(int fps) : period_ns_(1'000'000'000 / fps), deadline_ns_(monotonic_ns()) {}

void FrameLimiter::wait() {
    const std::int64_t target = deadline_ns_ + period_ns_;
    const std::int64_t now = monotonic_ns();
    if (target <= now) {
        deadline_ns_ = now;
        return;
    }
    sleep_until_ns(target);
    deadline_ns_ = target;
}

}  // namespace platform

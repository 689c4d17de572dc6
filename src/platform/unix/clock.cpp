// SPDX-License-Identifier: MIT
// The frame limiter's clock on POSIX systems: the monotonic clock, and a sleep
// to an absolute deadline on it.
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

LimiterClock& system_limiter_clock() {
    static SystemLimiterClock clock;
    return clock;
}

}  // namespace platform

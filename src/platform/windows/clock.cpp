// SPDX-License-Identifier: MIT
// The frame limiter's clock on Windows: the performance counter, and a sleep
// to an absolute deadline on it. mingw's clock_nanosleep takes only
// CLOCK_REALTIME (with CLOCK_MONOTONIC it fails at once, so a limiter built
// on it would never sleep), and Sleep() wakes only on the system's timer
// tick. So a waitable timer sleeps until just before the deadline and the
// rest is waited out on the counter, giving the processor away meanwhile.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <memory>

#include "platform/platform.hpp"
#include "platform/windows/port.hpp"

namespace platform {

namespace {

// How long before the deadline the timer is set to wake: a timer never
// fires early, but may fire up to a tick late, and SDL raises the tick to
// 1 ms (timeBeginPeriod) while it runs. Waiting out the last stretch on the
// counter keeps each frame on its deadline.
constexpr std::int64_t TIMER_MARGIN_NS = 1'000'000;

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using TimerHandle = std::unique_ptr<void, HandleCloser>;

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, which mingw-w64 10's headers lack.
constexpr DWORD HIGH_RESOLUTION_TIMER = 0x00000002;

// A high-resolution timer where Windows has one (10, version 1803 on), else
// a plain one.
TimerHandle make_timer(detail::MakeTimer make) {
    void* timer = make(HIGH_RESOLUTION_TIMER);
    if (timer == nullptr) timer = make(0);
    return TimerHandle(timer);
}

void* this_windows_timer(unsigned long flags) {
    return CreateWaitableTimerExW(nullptr, nullptr, flags, TIMER_ALL_ACCESS);
}

class SystemLimiterClock final : public LimiterClock {
public:
    explicit SystemLimiterClock(detail::MakeTimer make) : timer_(make_timer(make)) {
        LARGE_INTEGER frequency{};
        QueryPerformanceFrequency(&frequency);
        ticks_per_second_ = frequency.QuadPart;
    }

    std::int64_t now_ns() override {
        LARGE_INTEGER count{};
        QueryPerformanceCounter(&count);
        // In two parts, so that the product cannot overflow however long the
        // machine has been up.
        const std::int64_t whole = count.QuadPart / ticks_per_second_;
        const std::int64_t part = count.QuadPart % ticks_per_second_;
        return whole * 1'000'000'000 + part * 1'000'000'000 / ticks_per_second_;
    }

    void sleep_until_ns(std::int64_t deadline_ns) override {
        const std::int64_t early = deadline_ns - TIMER_MARGIN_NS - now_ns();
        if (early > 0 && timer_) {
            // A negative due time is relative, in units of 100 ns.
            LARGE_INTEGER due{};
            due.QuadPart = -(early / 100);
            if (SetWaitableTimer(timer_.get(), &due, 0, nullptr, nullptr, FALSE)) {
                WaitForSingleObject(timer_.get(), INFINITE);
            }
        }
        while (now_ns() < deadline_ns) {
            if (!SwitchToThread()) Sleep(0);
        }
    }

private:
    TimerHandle timer_;
    std::int64_t ticks_per_second_ = 1;
};

}  // namespace

std::unique_ptr<LimiterClock> detail::windows_limiter_clock(MakeTimer make_timer) {
    return std::make_unique<SystemLimiterClock>(make_timer);
}

LimiterClock& system_limiter_clock() {
    static SystemLimiterClock clock(this_windows_timer);
    return clock;
}

}  // namespace platform

// SPDX-License-Identifier: MIT
// What the Windows port decides by itself, reachable apart from the game so
// that the port test (tests/windows/port_test.cpp, run under Wine) can check
// it. Windows' handles are plain pointers here: only the port's own files
// include <windows.h>.
#pragma once

#include <memory>

#include "platform/platform.hpp"

namespace platform::detail {

// Whether a standard error handle leads anywhere: a console, a file or a
// pipe. Null, invalid and handles of an unknown type (a program that started
// the game may hand down any handle at all) do not.
bool stderr_usable(void* handle);

// CreateWaitableTimerExW's part that differs by Windows version: a timer
// made with these flags, or null when this Windows has no such timer.
using MakeTimer = void* (*)(unsigned long flags);

// The frame limiter's clock, with its timer made by `make_timer`: the
// game's passes CreateWaitableTimerExW itself, the port test one that acts
// as a Windows older than 10 1803.
std::unique_ptr<LimiterClock> windows_limiter_clock(MakeTimer make_timer);

}  // namespace platform::detail

// SPDX-License-Identifier: MIT
// The Windows port's own decisions, run under Wine by tests/e2e/wine_test.py:
// which standard error handles the failure line may be written to, and the
// frame limiter's clock on a Windows that has no high-resolution timer
// (before 10 1803), where it falls back to a plain one and must still sleep.
// A console program that tools/windows.sh builds beside the zip, never in it.
//   brelvane-windows-port-test.exe    one line a check; exit 1 when one fails
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/windows/port.hpp"

namespace {

int failed = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++failed;
}

// A program that starts the game may hand down any handle as its standard
// error, or none: only a console, a file or a pipe can take the line.
void stderr_handles() {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    CreatePipe(&read_end, &write_end, nullptr, 0);
    wchar_t folder[MAX_PATH];
    wchar_t path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"bvs", 0, path);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const struct {
        const char* name;
        HANDLE handle;
        bool usable;
    } cases[] = {
        {"a pipe", write_end, true},
        {"a file", file, true},
        {"no handle", nullptr, false},
        {"the invalid handle", INVALID_HANDLE_VALUE, false},
        {"an event's handle, of no file type at all", event, false},
    };
    for (const auto& c : cases) {
        check(platform::detail::stderr_usable(c.handle) == c.usable,
              std::string("stderr as ") + c.name + (c.usable ? " takes the line" : " does not"));
    }
    for (HANDLE handle : {read_end, write_end, file, event}) CloseHandle(handle);
}

// Windows before 10 1803: the high-resolution flag is refused.
void* timer_of_an_older_windows(unsigned long flags) {
    constexpr unsigned long HIGH_RESOLUTION = 0x00000002;
    if ((flags & HIGH_RESOLUTION) != 0) return nullptr;
    return CreateWaitableTimerExW(nullptr, nullptr, flags, TIMER_ALL_ACCESS);
}

double process_cpu_seconds() {
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    const auto seconds = [](FILETIME t) {
        return static_cast<double>((std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

// Thirty frames at 60 a second on the plain timer: the limiter sleeps
// through most of each (a bound on its CPU, which load can only lower), and
// never returns before a deadline.
void plain_timer_sleeps() {
    constexpr int FRAMES = 30;
    constexpr std::int64_t PERIOD_NS = 16'666'667;
    constexpr double CPU_AT_MOST = 0.5;  // of the time waited
    const auto clock = platform::detail::windows_limiter_clock(timer_of_an_older_windows);
    const double cpu_before = process_cpu_seconds();
    const std::int64_t start = clock->now_ns();
    bool early = false;
    for (int i = 1; i <= FRAMES; ++i) {
        const std::int64_t deadline = start + i * PERIOD_NS;
        clock->sleep_until_ns(deadline);
        early = early || clock->now_ns() < deadline;
    }
    const double waited = static_cast<double>(clock->now_ns() - start) / 1e9;
    const double share = (process_cpu_seconds() - cpu_before) / waited;
    check(!early, "on the plain timer no wait ends before its deadline");
    char line[160];
    std::snprintf(line, sizeof line,
                  "on the plain timer the limiter sleeps: %.0f%% of the %.2f s waited on the CPU "
                  "(at most %.0f%%)",
                  share * 100, waited, CPU_AT_MOST * 100);
    check(share <= CPU_AT_MOST, line);
}

}  // namespace

int main() {
    stderr_handles();
    plain_timer_sleeps();
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
}

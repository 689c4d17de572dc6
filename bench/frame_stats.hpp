// SPDX-License-Identifier: MIT
// What bench/window.sh reads from a windowed run: the intervals between
// presented frames, CPU time per second of the run, the time from the
// script's launch to the first presented frame, and peak resident memory.
// Shared by the game's harness and the minimal SDL program so both report
// exactly the same way.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

namespace bench {

inline std::int64_t clock_ns(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

inline double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class FrameStats {
public:
    // `launch_realtime_ns`: CLOCK_REALTIME when the script started the
    // process, so start-up includes loading and linking, not just main().
    FrameStats(std::int64_t launch_realtime_ns, std::size_t frames) : launch_ns_(launch_realtime_ns) {
        presents_.reserve(frames);
        wakes_.reserve(frames);
    }

    // Called right after each present returns.
    void presented() {
        const std::int64_t now = clock_ns(CLOCK_MONOTONIC);
        if (presents_.empty()) {
            first_frame_ms_ = static_cast<double>(clock_ns(CLOCK_REALTIME) - launch_ns_) / 1e6;
            cpu_at_first_ = cpu_seconds();
        }
        presents_.push_back(now);
    }

    // Called right after the limiter's wait returns: these intervals are the
    // limiter's own pacing, without the frame's work and present in them.
    void woke() { wakes_.push_back(clock_ns(CLOCK_MONOTONIC)); }

    void print(const char* what) const {
        const std::vector<double> intervals = sorted_intervals(presents_);
        const std::vector<double> waits = sorted_intervals(wakes_);
        auto at = [](const std::vector<double>& sorted, double q) {
            if (sorted.empty()) return 0.0;
            const auto i = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
            return sorted[i];
        };
        const double wall = presents_.size() < 2
                                ? 0.0
                                : static_cast<double>(presents_.back() - presents_.front()) / 1e9;
        const double cpu = cpu_seconds() - cpu_at_first_;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("program %s\n", what);
        std::printf("frames %zu\n", presents_.size());
        std::printf("median_ms %.3f\n", at(intervals, 0.5));
        std::printf("p99_ms %.3f\n", at(intervals, 0.99));
        std::printf("max_ms %.3f\n", at(intervals, 1.0));
        std::printf("wake_median_ms %.3f\n", at(waits, 0.5));
        std::printf("wake_p99_ms %.3f\n", at(waits, 0.99));
        std::printf("wake_max_ms %.3f\n", at(waits, 1.0));
        std::printf("cpu_ms_per_s %.2f\n", wall > 0 ? cpu / wall * 1000.0 : 0.0);
        std::printf("first_frame_ms %.1f\n", first_frame_ms_);
        std::printf("peak_rss_kib %ld\n", usage.ru_maxrss);
    }

private:
    static std::vector<double> sorted_intervals(const std::vector<std::int64_t>& times) {
        std::vector<double> intervals;
        for (std::size_t i = 1; i < times.size(); ++i) {
            intervals.push_back(static_cast<double>(times[i] - times[i - 1]) / 1e6);
        }
        std::sort(intervals.begin(), intervals.end());
        return intervals;
    }

    std::int64_t launch_ns_;
    std::vector<std::int64_t> presents_;
    std::vector<std::int64_t> wakes_;
    double first_frame_ms_ = 0.0;
    double cpu_at_first_ = 0.0;
};

}  // namespace bench

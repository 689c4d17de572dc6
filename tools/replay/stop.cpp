// SPDX-License-Identifier: MIT
#include "replay/stop.hpp"

#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>

namespace replay {

namespace {

volatile std::sig_atomic_t stop_requested = 0;

// The temporary files that exist right now: the trace's and one picture's.
// A slot's path is written before `held` is set and read by the handler only
// while `held` is set.
struct Slot {
    char path[4096];
    volatile std::sig_atomic_t held;
};
std::array<Slot, 4> slots{};

std::string signal_name(int signal) {
    if (signal == SIGINT) return "SIGINT";
    if (signal == SIGTERM) return "SIGTERM";
    return "signal " + std::to_string(signal);
}

void on_stop_signal(int signal) {
    if (stop_requested == 0) {
        stop_requested = signal;
        return;
    }
    // The second signal: what the run would have removed on its way out is
    // removed here, then the signal's own action ends the tool once this
    // handler returns (it is blocked until then).
    for (const Slot& slot : slots) {
        if (slot.held != 0) ::unlink(slot.path);
    }
    struct sigaction end {};
    end.sa_handler = SIG_DFL;
    sigemptyset(&end.sa_mask);
    ::sigaction(signal, &end, nullptr);
    ::raise(signal);
}

}  // namespace

Stopped::Stopped(std::string where_text, int signal_number)
    : ScenarioError(std::move(where_text), "stopped by " + signal_name(signal_number)),
      signal(signal_number) {}

void install_signal_handlers() {
    struct sigaction stop {};
    stop.sa_handler = on_stop_signal;
    // Neither handler runs inside the other, so the first signal is always
    // recorded before the second is judged.
    sigemptyset(&stop.sa_mask);
    sigaddset(&stop.sa_mask, SIGINT);
    sigaddset(&stop.sa_mask, SIGTERM);
    // No SA_RESTART: a read, open or write blocked on a pipe or a fifo
    // returns, and the run stops.
    stop.sa_flags = 0;
    ::sigaction(SIGINT, &stop, nullptr);
    ::sigaction(SIGTERM, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

int stop_signal() { return stop_requested; }

void stop_if_asked(const std::string& where) {
    if (const int signal = stop_signal()) throw Stopped(where, signal);
}

int hold_temporary(const std::string& path) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        Slot& slot = slots[i];
        if (slot.held != 0 || path.size() >= sizeof slot.path) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slot.held = 1;
        return static_cast<int>(i);
    }
    return -1;
}

void release_temporary(int slot) {
    if (slot >= 0) slots[static_cast<std::size_t>(slot)].held = 0;
}

}  // namespace replay

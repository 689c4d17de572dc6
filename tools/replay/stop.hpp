// SPDX-License-Identifier: MIT
// How a run of the replay tool is stopped. SIGINT and SIGTERM ask it to stop
// at the next frame, and cut short the read, open or write it is waiting in;
// a second one, of either kind, ends the tool at once by that signal, after
// removing the temporary files it holds, so that none is left behind.
#pragma once

#include <string>

#include "replay/scenario.hpp"

namespace replay {

// A signal asked the run to stop; `where` is the step it stopped.
struct Stopped : ScenarioError {
    Stopped(std::string where_text, int signal_number);
    int signal;
};

// Also ignores SIGPIPE, so that a closed standard output is a failed write
// like any other, and SIGXFSZ, so that a file-size limit is one too.
void install_signal_handlers();

// The signal that asked the run to stop, or 0.
int stop_signal();

// Throws `Stopped` at `where` when a signal has asked the run to stop.
void stop_if_asked(const std::string& where);

// A temporary file's path, held so that the second signal's handler can
// remove it; `release_temporary` when it is renamed or removed. Returns the
// slot, or -1 when the path is too long to hold (the file is then only
// removed by its owner).
int hold_temporary(const std::string& path);
void release_temporary(int slot);

}  // namespace replay

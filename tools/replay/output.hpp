// SPDX-License-Identifier: MIT
// The replay tool's files: reading the scenario with a bound, and writing the
// trace and the captures so that a run either writes them whole or says it
// failed. Every fault throws `ScenarioError` with the option or stream at
// fault as `where` and the system's reason in the message.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "replay/scenario.hpp"

namespace replay {

// Which file a path is, whatever its name: the device and the inode.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

// The whole file, read with a bound: a file (or a device) longer than
// MAX_FILE_BYTES is refused after reading one byte more, never read to its
// end. `id` is the file that was read.
std::string read_scenario_file(const std::string& path, FileId& id);

// The trace, to standard output or to a file. Each line goes out with its
// frame, so a failing write stops the run at that frame.
class TraceOut {
public:
    TraceOut();                                                // standard output
    TraceOut(const std::string& path, const FileId& scenario);  // --trace PATH
    ~TraceOut();
    TraceOut(const TraceOut&) = delete;
    TraceOut& operator=(const TraceOut&) = delete;

    void write_line(std::string_view line);
    // Closes the file (not standard output), reporting what the close reports.
    void finish();

private:
    [[noreturn]] void failed(int error) const;
    int fd_ = 1;
    bool own_ = false;
    std::string where_;
    std::string path_;
    std::string buffer_;
};

// The capture folder: made if missing, refused if it is not a folder or holds
// the scenario under a name a capture would take, and proven writable by
// making and removing a file of a fresh name (never following a link).
// `captured(n)` says whether frame n is captured.
class CaptureFolder {
public:
    CaptureFolder(const std::filesystem::path& folder, const FileId& scenario,
                  const Scenario& plan);

    // Writes `png` as frame-NNNNN.png: to a fresh file in the folder first,
    // renamed into place only once it is whole, so the name never holds half a
    // picture and a link there is replaced, never followed.
    // A failure is reported at `where`.
    void save(std::size_t frame, std::string_view png, const std::string& where) const;

private:
    std::filesystem::path folder_;
};

std::string capture_name(std::size_t frame);

// SIGINT and SIGTERM ask the run to stop between frames (a second one ends
// the tool at once); SIGPIPE is ignored so that a closed standard output is a
// failed write like any other.
void install_signal_handlers();
// The signal that asked the run to stop, or 0.
int stop_signal();

}  // namespace replay

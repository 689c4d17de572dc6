// SPDX-License-Identifier: MIT
// The replay tool's files: reading the scenario with a bound, and writing the
// trace and the captures so that a run either writes them whole or says it
// failed. Every fault throws `ScenarioError` with the option or stream at
// fault as `where` and the system's reason in the message; a signal that cuts
// a read, open or write short throws `Stopped`.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "replay/scenario.hpp"

namespace replay {

// Bounds on the trace: one line holds one frame's whole state, so a set-up of
// tens of thousands of records would make megabytes a frame, and a million
// frames of those terabytes. A line of play from the start is under 2 KiB.
constexpr std::size_t MAX_TRACE_LINE = 64 * 1024;       // bytes, its newline included
constexpr std::uint64_t MAX_TRACE_BYTES = 1ULL << 30;  // the whole trace of a run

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

// The frames a scenario captures, counted as they are played.
class CapturePlan {
public:
    explicit CapturePlan(const Scenario& scenario);
    bool captured(std::size_t frame) const;
    // Whether a capture of this run is written under `name`.
    bool takes(const std::string& name) const;

private:
    std::vector<std::pair<std::size_t, std::size_t>> ranges_;  // first frame, copies
};

std::string capture_name(std::size_t frame);

// A file of a fresh name in a folder (never an existing file or a link), with
// the permissions a file made by open(2) would get, renamed onto its real
// name by `keep` only once it is whole; until then it is removed when it goes
// (or, if the tool is ended by a second signal, by the signal's handler).
class TemporaryFile {
public:
    TemporaryFile(const std::filesystem::path& folder, const std::string& stem);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // The descriptor, or -1 with `error()` saying why it could not be made.
    int fd() const { return fd_; }
    int error() const { return error_; }
    // Closes the file and renames it to `path`: 0, or the error.
    int keep(const std::string& path);

private:
    int fd_ = -1;
    int error_ = 0;
    int slot_ = -1;
    std::string name_;
};

// The trace, to standard output or to a file. Each line goes out with its
// frame, so a failing write stops the run at that frame; a line past the
// bounds above is refused, never written in part.
//
// A trace file that is missing or a regular file is written to a temporary
// file beside it and renamed into place by `finish`, so a run that fails
// leaves the old trace whole, or nothing. Anything else (a link, a fifo, a
// device) is written as a stream, like standard output.
class TraceOut {
public:
    TraceOut();  // standard output
    // --trace PATH; a bound other than MAX_TRACE_BYTES is for tests.
    explicit TraceOut(const std::string& path, std::uint64_t max_bytes = MAX_TRACE_BYTES);
    ~TraceOut();
    TraceOut(const TraceOut&) = delete;
    TraceOut& operator=(const TraceOut&) = delete;

    // `where` names the frame, for a signal or a bound.
    void write_line(std::string_view line, const std::string& where);
    // Puts the trace file in place (or closes its stream), reporting a failure.
    void finish();

private:
    [[noreturn]] void failed(int error) const;
    // A regular file written as a stream loses the part of a line that did
    // not get written, so it ends with a whole line.
    void cut_back(off_t length) const;
    int fd_ = 1;
    bool own_fd_ = false;
    bool regular_stream_ = false;
    std::optional<TemporaryFile> temporary_;
    std::string where_;
    std::string path_;
    std::uint64_t max_bytes_ = MAX_TRACE_BYTES;
    std::uint64_t written_ = 0;
    std::string buffer_;
};

// The folders a run made, removed again (when empty) unless `keep` is called:
// a run refused before its first frame leaves none behind.
class MadeFolders {
public:
    MadeFolders() = default;
    ~MadeFolders();
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;
    // Makes `folder` and the folders above it that are missing.
    void make(const std::filesystem::path& folder, std::error_code& error);
    void keep() { made_.clear(); }

private:
    std::vector<std::filesystem::path> made_;
};

// The capture folder, once checked and made (see `Outputs`).
class CaptureFolder {
public:
    CaptureFolder(const std::filesystem::path& folder, MadeFolders& made);

    // Writes `png` as frame-NNNNN.png: to a fresh file in the folder first,
    // renamed into place only once it is whole, so the name never holds half a
    // picture and a link there is replaced, never followed. A failure is
    // reported at `where`.capture, a signal at `where`.
    void save(std::size_t frame, std::string_view png, const std::string& where) const;

private:
    std::filesystem::path folder_;
};

// The outputs of a run. Before anything is made, each is checked against the
// scenario and against the others: the trace, the captures and standard
// output are never the same file, by any name, including the name a capture
// is about to take; a capture name held by a folder is refused. Then the
// capture folder is made and proven writable, and the trace opened; if one
// of these fails, what was made for the others is removed again.
class Outputs {
public:
    Outputs(const std::optional<std::string>& trace, const std::optional<std::string>& captures,
            const FileId& scenario_file, const Scenario& scenario);

    TraceOut& trace() { return *trace_; }
    const CaptureFolder* captures() const { return captures_ ? &*captures_ : nullptr; }
    // The trace put in place, once the run has succeeded.
    void finish() { trace_->finish(); }

private:
    MadeFolders made_;
    std::optional<CaptureFolder> captures_;
    std::optional<TraceOut> trace_;
};

}  // namespace replay

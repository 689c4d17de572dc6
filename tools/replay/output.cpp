// SPDX-License-Identifier: MIT
#include "replay/output.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/shown.hpp"
#include "replay/stop.hpp"

namespace replay {

using platform::quote;
using platform::SHOWN_PATH_LENGTH;

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw ScenarioError(where, what);
}

std::string reason(int error) { return std::strerror(error); }

std::string shown_path(const std::string& path) { return quote(path, SHOWN_PATH_LENGTH); }

// Writes all of `bytes`. A signal that interrupts a write stops it only when
// it asked the run to stop. Returns 0 or the error (EINTR: stop).
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR && stop_signal() == 0) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

FileId id_of(const struct stat& info) { return {info.st_dev, info.st_ino}; }

std::optional<FileId> id_of_fd(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return id_of(info);
}

bool is_regular(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Where a path leads, as an absolute path without links: through a link at
// its end too, even one whose target does not exist yet (opening the trace
// would make it), and without a trailing separator.
fs::path place_of(const fs::path& path) {
    std::error_code error;
    fs::path target = path;
    if (fs::is_symlink(fs::symlink_status(path, error))) {
        const fs::path link = fs::read_symlink(path, error);
        if (!error) target = link.is_absolute() ? link : path.parent_path() / link;
    }
    fs::path place = fs::weakly_canonical(fs::absolute(target, error), error);
    if (error) place = fs::absolute(target, error).lexically_normal();
    if (!place.has_filename()) place = place.parent_path();
    return place;
}

// Refused before anything is made: a capture folder that is a dangling link
// or not a folder, and capture names in it that a capture could not take or
// must not replace (the scenario, or the file standard output writes).
void check_capture_folder(const fs::path& folder, const FileId& scenario,
                          const std::optional<FileId>& standard_output, const CapturePlan& plan) {
    const std::string shown_folder = shown_path(folder.string());
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(folder, error)) && !fs::exists(folder, error)) {
        fail("--captures", shown_folder + " is a link to a folder that does not exist");
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return;  // made later, which reports what fails
    if (!S_ISDIR(info.st_mode)) fail("--captures", "cannot make folder " + shown_folder + ": " + reason(EEXIST));

    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), &::closedir);
    if (!listing) fail("--captures", "cannot read folder " + shown_folder + ": " + reason(errno));
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (!plan.takes(name)) continue;
        const std::string path = (folder / name).string();
        struct stat taken {};
        if (::lstat(path.c_str(), &taken) != 0) continue;
        if (S_ISDIR(taken.st_mode)) {
            fail("--captures", shown_path(path) + " is a folder, and a capture cannot take its name");
        }
        if (id_of(taken) == scenario) {
            fail("--captures", shown_path(path) + " is the scenario file itself, and a capture would replace it");
        }
        if (standard_output == id_of(taken)) {
            fail("standard output", "standard output is " + shown_path(path) + ", and a capture would replace it");
        }
    }
}

// Refused before anything is made: a trace that is a folder, the scenario
// file, the capture folder or the name of a capture.
void check_trace(const std::string& path, const FileId& scenario,
                 const std::optional<fs::path>& capture_place, const CapturePlan& plan) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) fail("--trace", shown_path(path) + " is a folder");
        if (id_of(info) == scenario) fail("--trace", shown_path(path) + " is the scenario file itself");
    }
    if (!capture_place) return;
    const fs::path place = place_of(path);
    if (place == *capture_place) fail("--trace", shown_path(path) + " is the capture folder");
    if (place.parent_path() == *capture_place && plan.takes(place.filename().string())) {
        fail("--trace", shown_path(path) + " is the name of a capture, and the picture would replace the trace");
    }
}

// Blocks SIGINT and SIGTERM while alive, so that a temporary file is never
// made without its name being held for the second signal's handler.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGINT);
        sigaddset(&stop, SIGTERM);
        ::sigprocmask(SIG_BLOCK, &stop, &before_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_;
};

}  // namespace

std::string read_scenario_file(const std::string& path, FileId& id) {
    // Opening a fifo waits for a writer, and reading it for the writer's
    // bytes: a signal cuts either short.
    int fd = -1;
    while ((fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC)) < 0) {
        if (errno != EINTR) fail("file", "cannot read the scenario file: " + reason(errno));
        stop_if_asked("file");
    }
    const std::unique_ptr<int, void (*)(int*)> owner(&fd, [](int* open) { ::close(*open); });
    struct stat info {};
    if (::fstat(fd, &info) != 0) fail("file", "cannot read the scenario file: " + reason(errno));
    if (S_ISDIR(info.st_mode)) fail("file", "cannot read the scenario file: it is a folder");
    id = id_of(info);
    std::string text;
    char chunk[65536];
    while (text.size() <= MAX_FILE_BYTES) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                stop_if_asked("file");
                continue;
            }
            fail("file", "cannot read the scenario file: " + reason(errno));
        }
        if (got == 0) return text;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    fail("file", "the scenario file is larger than " + std::to_string(MAX_FILE_BYTES) + " bytes");
}

CapturePlan::CapturePlan(const Scenario& scenario) {
    std::size_t frame = 0;
    for (const ScenarioFrame& entry : scenario.frames) {
        const auto copies = static_cast<std::size_t>(entry.repeat);
        if (entry.capture) ranges_.emplace_back(frame, copies);
        frame += copies;
    }
}

bool CapturePlan::captured(std::size_t frame) const {
    return std::any_of(ranges_.begin(), ranges_.end(), [&](const auto& range) {
        return frame >= range.first && frame - range.first < range.second;
    });
}

bool CapturePlan::takes(const std::string& name) const {
    std::size_t number = 0;
    int end = 0;
    if (std::sscanf(name.c_str(), "frame-%zu.png%n", &number, &end) != 1) return false;
    return static_cast<std::size_t>(end) == name.size() && name == capture_name(number) &&
           captured(number);
}

std::string capture_name(std::size_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05zu.png", frame);
    return name;
}

TemporaryFile::TemporaryFile(const fs::path& folder, const std::string& stem)
    : name_((folder / (stem + ".XXXXXX")).string()) {
    const SignalsHeld held;
    fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        name_.clear();
        return;
    }
    slot_ = hold_temporary(name_);
    // mkostemp makes the file 0600; a file made by open(2) gets what the
    // umask leaves of 0666, and so does this one.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
}

TemporaryFile::~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlink(name_.c_str());
    release_temporary(slot_);
}

int TemporaryFile::keep(const std::string& path) {
    // The close's own answer: on some file systems the last error of a write
    // shows only here.
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) return errno;
    if (::rename(name_.c_str(), path.c_str()) != 0) return errno;
    name_.clear();
    release_temporary(slot_);
    slot_ = -1;
    return 0;
}

TraceOut::TraceOut() : regular_stream_(is_regular(1)), where_("standard output") {}

TraceOut::TraceOut(const std::string& path, std::uint64_t max_bytes)
    : where_("--trace"), path_(path), max_bytes_(max_bytes) {
    struct stat info {};
    const bool missing = ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
    const bool replaced = fs::path(path).has_filename() && (missing || S_ISREG(info.st_mode));
    if (replaced) {
        const fs::path folder = fs::path(path).parent_path();
        temporary_.emplace(folder.empty() ? fs::path(".") : folder,
                           "." + fs::path(path).filename().string());
        if (temporary_->fd() < 0) {
            fail(where_, "cannot write " + shown_path(path) + ": " + reason(temporary_->error()));
        }
        fd_ = temporary_->fd();
        return;
    }
    // A fifo's open waits for its reader: a signal cuts it short.
    while ((fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) < 0) {
        if (errno != EINTR) fail(where_, "cannot write " + shown_path(path) + ": " + reason(errno));
        stop_if_asked(where_);
    }
    own_fd_ = true;
    regular_stream_ = is_regular(fd_);
}

TraceOut::~TraceOut() {
    if (own_fd_ && fd_ >= 0) ::close(fd_);
}

void TraceOut::failed(int error) const {
    const std::string to = path_.empty() ? "standard output" : shown_path(path_);
    fail(where_, "writing the trace to " + to + " failed: " + reason(error));
}

void TraceOut::cut_back(off_t length) const {
    if (length >= 0) (void)::ftruncate(fd_, length);
}

void TraceOut::write_line(std::string_view line, const std::string& where) {
    const std::size_t size = line.size() + 1;
    if (size > MAX_TRACE_LINE) {
        fail(where, "the frame's trace line would be " + std::to_string(size) + " bytes; at most " +
                        std::to_string(MAX_TRACE_LINE));
    }
    if (written_ + size > max_bytes_) {
        fail(where, "the trace would pass " + std::to_string(max_bytes_) + " bytes");
    }
    buffer_.assign(line);
    buffer_ += '\n';
    // Where the line starts, in a regular file written as a stream; appending
    // writes at the end whatever the offset says.
    off_t start = -1;
    if (regular_stream_) {
        struct stat info {};
        const bool appends = (::fcntl(fd_, F_GETFL) & O_APPEND) != 0;
        start = appends ? (::fstat(fd_, &info) == 0 ? info.st_size : -1) : ::lseek(fd_, 0, SEEK_CUR);
    }
    if (const int error = write_all(fd_, buffer_)) {
        cut_back(start);
        if (error == EINTR) stop_if_asked(where);
        failed(error);
    }
    written_ += size;
}

void TraceOut::finish() {
    if (temporary_) {
        if (const int error = temporary_->keep(path_)) failed(error);
        fd_ = -1;
        return;
    }
    if (!own_fd_) return;
    const int status = ::close(fd_);
    fd_ = -1;
    if (status != 0) failed(errno);
}

MadeFolders::~MadeFolders() {
    std::error_code error;
    for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) fs::remove(*folder, error);
}

void MadeFolders::make(const fs::path& folder, std::error_code& error) {
    // The missing folders from the top down, so that each one made is known.
    std::vector<fs::path> missing;
    for (fs::path path = folder; !path.empty(); path = path.parent_path()) {
        if (fs::exists(fs::symlink_status(path, error))) break;
        missing.push_back(path);
        if (path == path.parent_path()) break;
    }
    error.clear();
    for (auto path = missing.rbegin(); path != missing.rend() && !error; ++path) {
        if (fs::create_directory(*path, error)) made_.push_back(*path);
    }
}

CaptureFolder::CaptureFolder(const fs::path& folder, MadeFolders& made) : folder_(folder) {
    const std::string shown_folder = shown_path(folder.string());
    std::error_code error;
    made.make(folder, error);
    if (error) fail("--captures", "cannot make folder " + shown_folder + ": " + error.message());
    if (!fs::is_directory(folder, error)) fail("--captures", shown_folder + " is not a folder");
    // Permission bits say little (root ignores them, a read-only mount does
    // not show in them): make and remove a file to be sure.
    const TemporaryFile probe(folder, ".brelvane-replay-probe");
    const int failure = probe.fd() < 0 ? probe.error() : write_all(probe.fd(), "x");
    if (failure != 0) {
        fail("--captures", "cannot write into folder " + shown_folder + ": " + reason(failure));
    }
}

void CaptureFolder::save(std::size_t frame, std::string_view png, const std::string& where) const {
    const std::string name = capture_name(frame);
    const std::string path = (folder_ / name).string();
    TemporaryFile file(folder_, "." + name);
    int failure = file.fd() < 0 ? file.error() : write_all(file.fd(), png);
    if (failure == EINTR) stop_if_asked(where);
    if (failure == 0) failure = file.keep(path);
    if (failure != 0) {
        fail(where + ".capture", "cannot write " + shown_path(path) + ": " + reason(failure));
    }
}

Outputs::Outputs(const std::optional<std::string>& trace, const std::optional<std::string>& captures,
                 const FileId& scenario_file, const Scenario& scenario) {
    const CapturePlan plan(scenario);
    // Standard output is written only when it holds the trace.
    const std::optional<FileId> standard_output = trace ? std::nullopt : id_of_fd(1);
    if (standard_output == scenario_file) {
        fail("standard output", "standard output is the scenario file itself");
    }
    std::optional<fs::path> capture_place;
    if (captures) {
        check_capture_folder(*captures, scenario_file, standard_output, plan);
        capture_place = place_of(*captures);
    }
    if (trace) check_trace(*trace, scenario_file, capture_place, plan);

    if (captures) captures_.emplace(*captures, made_);
    if (trace) {
        trace_.emplace(*trace);
    } else {
        trace_.emplace();
    }
    made_.keep();
}

}  // namespace replay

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
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "replay/shown.hpp"

namespace replay {

namespace {

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw ScenarioError(where, what);
}

std::string reason(int error) { return std::strerror(error); }

volatile std::sig_atomic_t stop_requested = 0;

void on_stop_signal(int signal) { stop_requested = signal; }

// Writes all of `bytes`; a signal that interrupts a write stops it only when
// it asked the run to stop. Returns 0 or the error.
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR && stop_requested == 0) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

std::optional<FileId> id_of(const std::string& path, bool follow) {
    struct stat info {};
    const int status = follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    if (status != 0) return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    Descriptor(Descriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    // The close's own answer: on some file systems the last error of a write
    // shows only here.
    int close() {
        const int status = ::close(fd);
        fd = -1;
        return status == 0 ? 0 : errno;
    }
};

// A new file of a fresh name in `folder` (never an existing file or a link),
// with the permissions a file made by open(2) would get.
std::pair<Descriptor, std::string> fresh_file(const std::filesystem::path& folder,
                                              const std::string& stem) {
    std::string name = (folder / (stem + ".XXXXXX")).string();
    Descriptor file;
    file.fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (file.fd < 0) return {std::move(file), std::string()};
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(file.fd, 0666 & ~mask);
    return {std::move(file), name};
}

}  // namespace

std::string read_scenario_file(const std::string& path, FileId& id) {
    Descriptor file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) fail("file", "cannot read the scenario file: " + reason(errno));
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) fail("file", "cannot read the scenario file: " + reason(errno));
    if (S_ISDIR(info.st_mode)) fail("file", "cannot read the scenario file: it is a folder");
    id = {info.st_dev, info.st_ino};
    std::string text;
    char chunk[65536];
    while (text.size() <= MAX_FILE_BYTES) {
        const ssize_t got = ::read(file.fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR && stop_requested == 0) continue;
            fail("file", "cannot read the scenario file: " + reason(errno));
        }
        if (got == 0) return text;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    fail("file", "the scenario file is larger than " + std::to_string(MAX_FILE_BYTES) + " bytes");
}

TraceOut::TraceOut() : where_("standard output") {}

TraceOut::TraceOut(const std::string& path, const FileId& scenario)
    : own_(true), where_("--trace"), path_(path) {
    if (id_of(path, true) == scenario) {
        fail(where_, quote(path, SHOWN_PATH_LENGTH) + " is the scenario file itself");
    }
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) fail(where_, "cannot write " + quote(path, SHOWN_PATH_LENGTH) + ": " + reason(errno));
}

TraceOut::~TraceOut() {
    if (own_ && fd_ >= 0) ::close(fd_);
}

void TraceOut::failed(int error) const {
    const std::string to = own_ ? quote(path_, SHOWN_PATH_LENGTH) : "standard output";
    fail(where_, "writing the trace to " + to + " failed: " + reason(error));
}

void TraceOut::write_line(std::string_view line) {
    buffer_.assign(line);
    buffer_ += '\n';
    if (const int error = write_all(fd_, buffer_)) failed(error);
}

void TraceOut::finish() {
    if (!own_) return;
    const int status = ::close(fd_);
    fd_ = -1;
    if (status != 0) failed(errno);
}

std::string capture_name(std::size_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05zu.png", frame);
    return name;
}

CaptureFolder::CaptureFolder(const std::filesystem::path& folder, const FileId& scenario,
                             const Scenario& plan)
    : folder_(folder) {
    namespace fs = std::filesystem;
    const std::string shown_folder = quote(folder.string(), SHOWN_PATH_LENGTH);
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(folder, error)) && !fs::exists(folder, error)) {
        fail("--captures", shown_folder + " is a link to a folder that does not exist");
    }
    fs::create_directories(folder, error);
    if (error) fail("--captures", "cannot make folder " + shown_folder + ": " + error.message());
    if (!fs::is_directory(folder, error)) fail("--captures", shown_folder + " is not a folder");

    // The names this run will write, and whether the scenario is one of them.
    std::vector<std::pair<std::size_t, std::size_t>> captured;  // first frame, copies
    std::size_t frame = 0;
    for (const ScenarioFrame& entry : plan.frames) {
        const auto copies = static_cast<std::size_t>(entry.repeat);
        if (entry.capture) captured.emplace_back(frame, copies);
        frame += copies;
    }
    auto is_captured = [&](std::size_t number) {
        return std::any_of(captured.begin(), captured.end(), [&](const auto& range) {
            return number >= range.first && number - range.first < range.second;
        });
    };
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), &::closedir);
    if (!listing) fail("--captures", "cannot read folder " + shown_folder + ": " + reason(errno));
    while (const dirent* entry = ::readdir(listing.get())) {
        std::size_t number = 0;
        int end = 0;
        const std::string name = entry->d_name;
        if (std::sscanf(name.c_str(), "frame-%zu.png%n", &number, &end) != 1) continue;
        if (static_cast<std::size_t>(end) != name.size() || name != capture_name(number)) continue;
        if (is_captured(number) && id_of((folder / name).string(), false) == scenario) {
            fail("--captures", quote((folder / name).string(), SHOWN_PATH_LENGTH) +
                                   " is the scenario file itself, and a capture would replace it");
        }
    }

    // Permission bits say little (root ignores them, a read-only mount does
    // not show in them): make and remove a file to be sure.
    auto [probe, probe_name] = fresh_file(folder, ".brelvane-replay-probe");
    if (probe.fd < 0) {
        fail("--captures", "cannot write into folder " + shown_folder + ": " + reason(errno));
    }
    int failure = write_all(probe.fd, "x");
    if (const int closing = probe.close(); failure == 0) failure = closing;
    ::unlink(probe_name.c_str());
    if (failure != 0) {
        fail("--captures", "cannot write into folder " + shown_folder + ": " + reason(failure));
    }
}

void CaptureFolder::save(std::size_t frame, std::string_view png, const std::string& where) const {
    const std::string name = capture_name(frame);
    const std::string path = (folder_ / name).string();
    auto [file, temporary] = fresh_file(folder_, "." + name);
    int failure = file.fd < 0 ? errno : write_all(file.fd, png);
    if (file.fd >= 0) {
        if (const int closing = file.close(); failure == 0) failure = closing;
    }
    if (failure == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
    if (failure != 0) {
        if (!temporary.empty()) ::unlink(temporary.c_str());
        fail(where, "cannot write " + quote(path, SHOWN_PATH_LENGTH) + ": " + reason(failure));
    }
}

void install_signal_handlers() {
    struct sigaction stop {};
    stop.sa_handler = on_stop_signal;
    sigemptyset(&stop.sa_mask);
    // No SA_RESTART: a write blocked on a full pipe returns, and the run
    // stops. A second signal finds the default action back and ends the tool.
    stop.sa_flags = SA_RESETHAND;
    ::sigaction(SIGINT, &stop, nullptr);
    ::sigaction(SIGTERM, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

int stop_signal() { return stop_requested; }

}  // namespace replay

// SPDX-License-Identifier: MIT
// A folder of a test's own, made by mkdtemp under the system's temporary
// folder and removed with everything in it when the test is done, so that
// runs of the tests side by side (two checkouts, two build trees) never meet.
#pragma once

#include <filesystem>

namespace support {

class PrivateDir {
public:
    // `prefix` names the folder for a reader ("replay_errors-" ...).
    explicit PrivateDir(const char* prefix);
    ~PrivateDir();
    PrivateDir(const PrivateDir&) = delete;
    PrivateDir& operator=(const PrivateDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace support

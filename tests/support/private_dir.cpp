// SPDX-License-Identifier: MIT
#include "support/private_dir.hpp"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace support {

PrivateDir::PrivateDir(const char* prefix) {
    // mkdtemp needs six X's at the end and overwrites them in place, so afterwards `pattern` holds
    // the real name.
    std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a private folder from " + pattern);
    }
    path_ = pattern;
}

PrivateDir::~PrivateDir() {
    std::error_code ignored;
    // With an error_code a failed removal is not thrown out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace support

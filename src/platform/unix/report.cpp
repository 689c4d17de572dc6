// SPDX-License-Identifier: MIT
// Where a failure is shown on a Unix desktop: the terminal or log that
// started the game.
#include <iostream>

#include "platform/platform.hpp"

namespace platform {

void report_failure(const std::string& line) { std::cerr << line << '\n' << std::flush; }

}  // namespace platform

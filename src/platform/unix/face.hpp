// SPDX-License-Identifier: MIT
// The reasons of the Unix port's face look-up (unix/face.cpp), apart
// from the process that runs it, so that each way a look-up ends is checked
// as a table. Only src/platform and the tests include this header.
#pragma once

#include <string>

namespace platform::detail {

// Why a look-up that ran to its end gave no face, or "" when it gave one:
// `status` is the child's, as waitpid gives it, and `answer` what it printed.
std::string no_face_because(int status, const std::string& answer);

}  // namespace platform::detail

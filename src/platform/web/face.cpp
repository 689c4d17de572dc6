// SPDX-License-Identifier: MIT
// Where the shipped face lies in a WebAssembly build: the working folder. In a
// browser that is the root of the page's preloaded files, where the build puts
// it; the replay tool run under node on the real file system finds it in the
// folder it is started in, beside its .js file.
#include <string>

#include "platform/native.hpp"

namespace platform {

std::string detail::bundled_face_folder() { return {}; }

}  // namespace platform

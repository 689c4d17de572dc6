// SPDX-License-Identifier: MIT
// Where a failure is shown in a browser: on the page, where the player looks,
// and on the console, where a developer does.
#include <emscripten.h>

#include <cstdio>

#include "platform/platform.hpp"

namespace platform {

namespace {

// The page's `Module.showFailure` writes the line as text (never as markup);
// a page without one still has the console.
EM_JS(void, show_on_page, (const char* line), {
    if (Module.showFailure) Module.showFailure(UTF8ToString(line));
});

}  // namespace

void report_failure(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    show_on_page(line.c_str());
}

}  // namespace platform

// SPDX-License-Identifier: MIT
// Where a failure is shown on Windows. The game is a windowed program: a
// player who double-clicks it has no console, and stderr leads nowhere. So
// the line goes to stderr when that is open (a console, a file or a pipe it
// was redirected to) and otherwise into a message box.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/platform.hpp"
#include "platform/windows/port.hpp"

namespace platform {

namespace {

// The line is UTF-8 (a path may hold any letter); the message box wants
// UTF-16.
std::wstring wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                            length);
    }
    return out;
}

}  // namespace

bool detail::stderr_usable(void* handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

void report_failure(const std::string& line) {
    if (detail::stderr_usable(GetStdHandle(STD_ERROR_HANDLE))) {
        // msvcrt buffers stderr when it is not a console: flush, or the line
        // may be lost at exit.
        std::fputs((line + '\n').c_str(), stderr);
        std::fflush(stderr);
        return;
    }
    MessageBoxW(nullptr, wide(line).c_str(), L"Brelvane Shooter", MB_OK | MB_ICONERROR);
}

}  // namespace platform

// SPDX-License-Identifier: MIT
#include "platform/shown.hpp"

#include <cstdio>

#include "platform/platform.hpp"

namespace platform {

namespace {

// Characters that show nothing, end a line or turn the text around.
bool invisible(char32_t point) {
    return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0xAD ||
           (point >= 0x200B && point <= 0x200F) || (point >= 0x2028 && point <= 0x202E) ||
           (point >= 0x2060 && point <= 0x206F) || point == 0xFEFF ||
           (point >= 0xFFF9 && point <= 0xFFFB);
}

std::string escape(char32_t point) {
    switch (point) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\\': return "\\\\";
    default: break;
    }
    char text[16];
    std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(point));
    return text;
}

// `length` counts characters read from `text`, not bytes or columns written: an escape of six
// columns counts as one, and so does a malformed byte.
std::string escaped(std::string_view text, std::size_t length, bool backslash) {
    std::string out;
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size();) {
        // Tested only while input remains, so a text of exactly `length` characters is returned
        // whole, and the ellipsis appears only when something was left out.
        if (characters == length) return out + "…";
        const auto [point, size] = platform::utf8_at(text, at);
        if (size == 0) {
            char byte[8];
            // Without the cast a negative char would be widened with its sign, and 0xFF would
            // print as ffffffff instead of ff.
            std::snprintf(byte, sizeof byte, "\\x%02x", static_cast<unsigned char>(text[at]));
            out += byte;
            // Stepping a single byte lets decoding pick up again at the next valid character,
            // however the broken sequence was cut.
            at += 1;
        } else {
            if (invisible(point) || (backslash && point == '\\')) {
                out += escape(point);
            } else {
                out.append(text.substr(at, size));
            }
            at += size;
        }
        ++characters;
    }
    return out;
}

}  // namespace

std::string shown(std::string_view text, std::size_t length) { return escaped(text, length, true); }

std::string one_line(std::string_view text, std::size_t length) {
    return escaped(text, length, false);
}

std::string quote(std::string_view text, std::size_t length) {
    // Appended in turn: mingw's GCC 12 takes "'" + a temporary for an
    // overlapping copy (-Wrestrict, a false alarm) and stops the Windows build.
    std::string quoted = "'";
    quoted += shown(text, length);
    quoted += '\'';
    return quoted;
}

}  // namespace platform

// SPDX-License-Identifier: MIT
// Names and values quoted in a message, made safe for one line of a terminal:
// the replay tool's messages and the game's failure line alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The longest part of a message taken from the input, in characters.
constexpr std::size_t SHOWN_LENGTH = 40;
// The same for a path (the command line's, or a face's), which says more the
// longer it is.
constexpr std::size_t SHOWN_PATH_LENGTH = 240;

// `text` with every character that could break or hide a line written as an
// escape (control characters as \n, \t or \u0000, other invisible or
// direction-changing characters as \u200b, bytes that are not UTF-8 as
// \xff, and the backslash itself as \\), cut after `length` characters with
// an ellipsis.
std::string shown(std::string_view text, std::size_t length = SHOWN_LENGTH);

// The same between single quotes: 'Spacebar'.
std::string quote(std::string_view text, std::size_t length = SHOWN_LENGTH);

// The last net under each part of a message: every character that could
// break or hide the line escaped as above, backslashes left as they are, so a
// part already `shown` passes unchanged, and the part cut after `length`
// characters, so that no input, however long, makes a long line.
constexpr std::size_t SHOWN_PART_LENGTH = 1000;
std::string one_line(std::string_view text, std::size_t length = SHOWN_PART_LENGTH);

}  // namespace platform

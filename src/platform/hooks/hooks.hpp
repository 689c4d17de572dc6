// SPDX-License-Identifier: MIT
// What the tests and the developer tools ask of the platform layer that the
// game itself never does: reading an offscreen frame's pixels, turning the
// text cache off, queueing raw events as the window system would, and key
// names. They live in their own library, brelvane_platform_hooks, which the
// game does not link, so the shipped program holds none of them (a test reads
// its symbols to make sure).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace platform {

// Keys the game has no use for, named so that tests can show they do nothing.
namespace keys {
constexpr KeyCode KEYPAD_1 = scancode_key(89);
}  // namespace keys

// Offscreen frames only: the pixel as drawn so far, and every pixel as
// 0xRRGGBB, row by row.
Color pixel(const Frame& frame, int x, int y);
std::vector<std::uint32_t> pixels(const Frame& frame);
// Every pixel as the offscreen surface holds it, 0xAARRGGBB, row by row.
// Blending text leaves some alpha below 255; the replay tool's PNG captures
// keep it, so that they are the surface exactly.
std::vector<std::uint32_t> surface_pixels(const Frame& frame);

// The frame's text cache on or off; either way it starts empty. With it off,
// every text is rendered anew, which is what the cache must be the same as.
void set_text_cache(Frame& frame, bool enabled);

// What F11 does, for programs that drive the window without a keyboard;
// an offscreen frame has nothing to toggle.
void toggle_full_screen(Frame& frame);

// SDL's name for a key ("Space", "Keypad 1", "W"), or nothing when unknown:
// how scenarios name keys, and how tests print them.
std::optional<KeyCode> key_from_name(const std::string& name);
std::string key_name(KeyCode key);

// Queue raw events as the window system would, so the translation done by
// `poll_events` can be exercised without a keyboard.
enum class InjectedEvent { quit, key_up, mouse_motion, focus_lost, focus_gained };
// Which Alt is held with the key: either one makes Alt+Enter the window's.
enum class HeldAlt { none, left, right };
void inject_key_down(KeyCode key, bool repeat, HeldAlt alt = HeldAlt::none);
void inject_event(InjectedEvent kind);

}  // namespace platform

// SPDX-License-Identifier: MIT
// Game controllers as a second keyboard: buttons and sticks become the key-down
// events and held keys that the keyboard would give, so nothing above the
// platform layer knows a pad exists.
//
// Contract:
//  - `Gamepads::handle` takes one controller event, as plain data, and appends
//    the key-downs it gives to the caller's list, in order. A button held down
//    gives its keys once; a stick or trigger gives its key once per push past
//    `PAD_PRESS`, and is free to give it again only after it has come back
//    inside `PAD_RELEASE` (the gap keeps a stick near the threshold from
//    chattering).
//  - `Gamepads::add_held` adds W, A, S or D for every direction that some
//    controller's D-pad or left stick holds, each key at most once.
//  - Controllers are told apart by their id; any number may be connected.
//    Disconnecting one forgets its state, held directions included.
//  - `release_all` lets go of everything held (focus left the window): a
//    button or stick still held must be let go and pressed again.
// No SDL here: the values of `PadButton` and `PadAxis` are SDL's own (checked
// where SDL's events are read), so that translation is a plain cast.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/platform.hpp"

namespace platform {

using PadId = std::int32_t;

enum class PadButton : std::uint8_t {
    a = 0,  // south
    b = 1,  // east
    x = 2,  // west
    y = 3,  // north
    back = 4,
    guide = 5,
    start = 6,
    left_stick = 7,
    right_stick = 8,
    left_shoulder = 9,
    right_shoulder = 10,
    dpad_up = 11,
    dpad_down = 12,
    dpad_left = 13,
    dpad_right = 14,
};
// Room for every button SDL names (paddles, touchpad); the ones not mapped
// are tracked and ignored.
constexpr int PAD_BUTTON_SLOTS = 32;

// Sticks run from -32768 to 32767, y growing downward; triggers from 0 to 32767.
enum class PadAxis : std::uint8_t {
    left_x = 0,
    left_y = 1,
    right_x = 2,
    right_y = 3,
    left_trigger = 4,
    right_trigger = 5,
};
constexpr int PAD_AXIS_SLOTS = 8;

// Half of a stick's travel presses; back inside a quarter releases.
constexpr int PAD_PRESS = 16384;
constexpr int PAD_RELEASE = 8192;

struct PadEvent {
    enum class Kind { connected, disconnected, button_down, button_up, axis };
    Kind kind = Kind::connected;
    PadId pad = 0;
    PadButton button = PadButton::a;  // button_down, button_up
    PadAxis axis = PadAxis::left_x;   // axis
    int value = 0;                    // axis
};

struct PadButtonKey {
    PadButton button;
    KeyCode key;
};

// Which keys the controls give: plain data, which the game fills from its
// table of actions (`game::pad_mapping`). A key of 0 is given by nothing.
// The four directions come in the order up, down, left, right.
struct PadMapping {
    std::vector<PadButtonKey> presses;  // a button gives its keys in this order
    std::array<KeyCode, 4> holds{};     // held by the D-pad and the left stick
    std::array<KeyCode, 4> aims{};      // pressed by the right stick
    KeyCode trigger = 0;                // pressed by the right trigger
    KeyCode chord = 0;                  // Back and Start together, for pads whose Guide the system keeps
};

// The mapping that the controllers of `poll_events` and `sample_keys` use
// (none until this is called); the game sets it before its first frame.
void use_pad_mapping(PadMapping mapping);

constexpr std::array<PadButton, 4> PAD_DPAD = {PadButton::dpad_up, PadButton::dpad_down,
                                               PadButton::dpad_left, PadButton::dpad_right};

class Gamepads {
public:
    explicit Gamepads(PadMapping mapping = {}) : mapping_(std::move(mapping)) {}
    void handle(const PadEvent& event, std::vector<Event>& out);
    void add_held(std::vector<KeyCode>& held) const;
    void release_all();
    bool empty() const { return pads_.empty(); }

private:
    // One push of a stick direction or a trigger: `muted` is a push that
    // `release_all` let go while the stick stayed out.
    enum class Push : std::uint8_t { none, held, muted };
    struct Pad {
        std::array<Push, PAD_BUTTON_SLOTS> buttons{};
        std::array<int, PAD_AXIS_SLOTS> axes{};
        std::array<Push, 4> move{};  // left stick, up down left right
        std::array<Push, 4> aim{};   // right stick: at most one not `none`
        Push trigger = Push::none;
    };
    void press(Pad& pad, PadButton button, std::vector<Event>& out);
    void move_axis(Pad& pad, PadAxis axis, int value, std::vector<Event>& out);
    PadMapping mapping_;
    std::map<PadId, Pad> pads_;
};

}  // namespace platform

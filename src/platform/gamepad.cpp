// SPDX-License-Identifier: MIT
#include "platform/gamepad.hpp"

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {

// How far a stick leans toward each direction, up down left right.
std::array<int, 4> lean(int x, int y) { return {-y, y, -x, x}; }

// A push rises past the press threshold and ends back inside the release one.
// Returns true when it has just begun.
template <typename Push>
bool follow(Push& push, int amount) {
    // A push begins at PAD_PRESS and not before. Fed 10000, 17000, 9000 and 8000 in turn, it stays
    // none, becomes held and returns true, stays held in the gap between the thresholds, then
    // ends.
    if (push == Push::none) {
        if (amount < PAD_PRESS) return false;
        push = Push::held;
        return true;
    }
    // Held and muted pushes both end up here, so a push muted by release_all gives nothing until
    // the control falls below PAD_RELEASE, which frees it for a new one.
    if (amount < PAD_RELEASE) push = Push::none;
    return false;
}

// A control the mapping gives no key (0) gives nothing.
void key_down(std::vector<Event>& out, KeyCode key) {
    if (key != 0) out.push_back({Event::Kind::key_down, key});
}

}  // namespace

void Gamepads::handle(const PadEvent& event, std::vector<Event>& out) {
    switch (event.kind) {
    // try_emplace leaves a pad that is already known as it is, so a second connected event for the
    // same id does not drop what it holds. The button and axis cases create the pad themselves
    // when its id is new.
    case PadEvent::Kind::connected: pads_.try_emplace(event.pad); break;
    case PadEvent::Kind::disconnected: pads_.erase(event.pad); break;
    case PadEvent::Kind::button_down: press(pads_[event.pad], event.button, out); break;
    case PadEvent::Kind::button_up: {
        const auto slot = static_cast<std::size_t>(event.button);
        // Letting go ends a held and a muted button alike. The bound check comes first because the
        // slot indexes a fixed array.
        if (slot < PAD_BUTTON_SLOTS) pads_[event.pad].buttons[slot] = Push::none;
        break;
    }
    case PadEvent::Kind::axis: move_axis(pads_[event.pad], event.axis, event.value, out); break;
    }
}

void Gamepads::press(Pad& pad, PadButton button, std::vector<Event>& out) {
    const auto slot = static_cast<std::size_t>(button);
    // A repeated button_down for a button already held stops here, which is what makes one press
    // give its keys once.
    if (slot >= PAD_BUTTON_SLOTS || pad.buttons[slot] == Push::held) return;
    pad.buttons[slot] = Push::held;
    const auto held = [&pad](PadButton other) {
        return pad.buttons[static_cast<std::size_t>(other)] == Push::held;
    };
    // The button has just been marked held, so the test works in either order. The second of the
    // two gives the chord alone, in place of its own rows; the first has already given its keys
    // when it went down.
    if ((button == PadButton::start && held(PadButton::back)) ||
        (button == PadButton::back && held(PadButton::start))) {
        key_down(out, mapping_.chord);
        return;
    }
    for (const PadButtonKey& row : mapping_.presses) {
        if (row.button == button) key_down(out, row.key);
    }
}

void Gamepads::move_axis(Pad& pad, PadAxis axis, int value, std::vector<Event>& out) {
    const auto slot = static_cast<std::size_t>(axis);
    if (slot >= PAD_AXIS_SLOTS) return;
    // An event carries one axis, but a stick's direction needs both, so the value is stored before
    // the pair is read back.
    pad.axes[slot] = value;
    const auto at = [&pad](PadAxis a) { return pad.axes[static_cast<std::size_t>(a)]; };
    switch (axis) {
    case PadAxis::left_x:
    case PadAxis::left_y: {
        const auto amounts = lean(at(PadAxis::left_x), at(PadAxis::left_y));
        // The result of follow is dropped: the left stick gives no key-downs, only state that
        // add_held reads. The four directions are followed separately, so a diagonal can hold two.
        for (std::size_t i = 0; i < amounts.size(); ++i) follow(pad.move[i], amounts[i]);
        break;
    }
    case PadAxis::right_x:
    case PadAxis::right_y: {
        // One fire direction at a time: the push that holds it must end before
        // the stick can pick another, so a stick on a diagonal does not flicker.
        const int x = at(PadAxis::right_x);
        const int y = at(PadAxis::right_y);
        const auto amounts = lean(x, y);
        for (std::size_t i = 0; i < amounts.size(); ++i) {
            // Only pushes already under way are followed here, so this loop can end one but not
            // begin one. If it ends, the same event may go on to pick a new direction, as when the
            // stick jumps from right to left.
            if (pad.aim[i] != Push::none) follow(pad.aim[i], amounts[i]);
        }
        if (std::any_of(pad.aim.begin(), pad.aim.end(), [](Push p) { return p != Push::none; })) {
            break;
        }
        // The longer axis wins, and a tie goes to up or down. With x = -20000 and y = 12000 the
        // lead is 2 (left) and its amount 20000, past the threshold. A centred stick picks 1 with
        // amount 0, which begins nothing.
        const std::size_t lead = std::abs(x) > std::abs(y) ? (x < 0 ? 2 : 3) : (y < 0 ? 0 : 1);
        if (follow(pad.aim[lead], amounts[lead])) key_down(out, mapping_.aims[lead]);
        break;
    }
    case PadAxis::right_trigger:
        if (follow(pad.trigger, value)) key_down(out, mapping_.trigger);
        break;
    case PadAxis::left_trigger: break;
    }
}

void Gamepads::add_held(std::vector<KeyCode>& held) const {
    for (const auto& [id, pad] : pads_) {
        for (std::size_t i = 0; i < PAD_DPAD.size(); ++i) {
            const bool dpad = pad.buttons[static_cast<std::size_t>(PAD_DPAD[i])] == Push::held;
            if (!dpad && pad.move[i] != Push::held) continue;
            const KeyCode key = mapping_.holds[i];
            // The search covers keys the caller had already put in the list, as well as those
            // added for another pad or by both D-pad and stick.
            if (key != 0 && std::find(held.begin(), held.end(), key) == held.end()) {
                held.push_back(key);
            }
        }
    }
}

void Gamepads::release_all() {
    const auto mute = [](Push& push) {
        // Setting a push to none instead would let a stick that is still out begin a new push at
        // its next axis event. The stored axis values stay, since they still tell where the stick
        // is.
        if (push == Push::held) push = Push::muted;
    };
    for (auto& [id, pad] : pads_) {
        std::for_each(pad.buttons.begin(), pad.buttons.end(), mute);
        std::for_each(pad.move.begin(), pad.move.end(), mute);
        std::for_each(pad.aim.begin(), pad.aim.end(), mute);
        mute(pad.trigger);
    }
}

}  // namespace platform

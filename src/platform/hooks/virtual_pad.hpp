// SPDX-License-Identifier: MIT
// A game controller made in software, for tests: SDL's own virtual joystick,
// attached as a standard game controller. It is connected, pressed and
// disconnected through SDL's event queue exactly as a real one is, so the
// whole way from the library's events to the game's keys is exercised.
// SDL's virtual joysticks live only in the process that makes them.
#pragma once

#include <memory>

#include "platform/gamepad.hpp"

namespace platform {

namespace detail {
struct VirtualDevice;
struct DetachDevice {
    void operator()(VirtualDevice* device) const noexcept;
};
}  // namespace detail

// Whether SDL's game controllers have been started in this process.
bool controllers_running();

class VirtualPad {
public:
    // Plugged in; the controller subsystem is started if nothing has yet.
    VirtualPad();
    // Unplugged.
    ~VirtualPad();
    VirtualPad(VirtualPad&&) noexcept;
    VirtualPad& operator=(VirtualPad&&) noexcept;
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    // Queued at once, as a real controller's change is when it happens, so
    // it keeps its place among the events queued before and after it. `raw`
    // is the library's raw axis, -32768 to 32767 for sticks and triggers
    // alike: a trigger at rest is -32768 (where it starts) and fully pulled
    // is 32767.
    void set_button(PadButton button, bool down);
    void set_axis(PadAxis axis, int raw);

    PadId id() const;
    // True once something in this process has opened it as a game controller.
    bool opened() const;
    // True when a press now would be heard: it is open and, with a window,
    // the window has the keyboard (SDL drops a controller's presses while it
    // has not, as a keyboard's go elsewhere).
    bool heard() const;

private:
    std::unique_ptr<detail::VirtualDevice, detail::DetachDevice> device_;
};

}  // namespace platform

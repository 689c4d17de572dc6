// SPDX-License-Identifier: MIT
#include "platform/hooks/virtual_pad.hpp"

#include <SDL.h>

#include <string>

namespace platform {

namespace {

// Plugs a software controller into SDL and drives it, so that its changes reach the program as SDL
// events. The constructor attaches a virtual joystick, opens it and puts its triggers at rest;
// each later change is set on the open joystick and followed by an update that makes SDL notice
// it. The device is known by its instance id, because its index in SDL's list can shift.
// Destroying the owner closes the joystick and detaches the device. SDL failures are thrown with
// SDL's error text added.
[[noreturn]] void fail(const std::string& what) {
    throw Error(what + ": " + SDL_GetError());
}

}  // namespace

namespace detail {

struct VirtualDevice {
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID id = -1;
};

void DetachDevice::operator()(VirtualDevice* device) const noexcept {
    // The joystick is null when the constructor failed to open it; the device is attached even
    // then and still has to be detached below.
    if (device->joystick != nullptr) SDL_JoystickClose(device->joystick);
    // Detaching goes by the device's place in SDL's list, which moves as
    // other devices come and go.
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        if (SDL_JoystickGetDeviceInstanceID(index) == device->id) {
            SDL_JoystickDetachVirtual(index);
            break;
        }
    }
    delete device;
}

}  // namespace detail

bool controllers_running() { return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0; }

VirtualPad::VirtualPad() {
    // The subsystem is started only when it is not running yet, and the destructor leaves it
    // running.
    if (!controllers_running() && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        fail("cannot start SDL's game controllers");
    }
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                                SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) fail("cannot attach a virtual controller");
    // Ownership is taken before anything else can throw. If opening the joystick or setting an
    // axis then fails, device_ is already a complete member, so its deleter still detaches the
    // device.
    device_.reset(new detail::VirtualDevice);
    device_->id = SDL_JoystickGetDeviceInstanceID(index);
    device_->joystick = SDL_JoystickOpen(index);
    if (device_->joystick == nullptr) fail("cannot open the virtual controller");
    // Virtual axes start in the middle, which for a trigger is half pulled.
    set_axis(PadAxis::left_trigger, -32768);
    set_axis(PadAxis::right_trigger, -32768);
}

VirtualPad::~VirtualPad() = default;
// The object moved from is left without a device. It can be destroyed or assigned to, but its
// other methods use device_ unchecked and must not be called.
VirtualPad::VirtualPad(VirtualPad&&) noexcept = default;
VirtualPad& VirtualPad::operator=(VirtualPad&&) noexcept = default;

void VirtualPad::set_button(PadButton button, bool down) {
    if (SDL_JoystickSetVirtualButton(device_->joystick, static_cast<int>(button),
                                     down ? SDL_PRESSED : SDL_RELEASED) != 0) {
        fail("cannot set button " + std::to_string(static_cast<int>(button)));
    }
    // SDL would read the change only at its next look at the devices.
    SDL_JoystickUpdate();
}

void VirtualPad::set_axis(PadAxis axis, int raw) {
    if (SDL_JoystickSetVirtualAxis(device_->joystick, static_cast<int>(axis),
                                   static_cast<Sint16>(raw)) != 0) {
        // The raw value is narrowed to 16 bits above, so callers must keep it within -32768 to
        // 32767.
        fail("cannot set axis " + std::to_string(static_cast<int>(axis)));
    }
    SDL_JoystickUpdate();
}

PadId VirtualPad::id() const { return device_->id; }

// The lookup finds only devices opened as game controllers. The constructor opens this one as a
// plain joystick, which does not count.
bool VirtualPad::opened() const { return SDL_GameControllerFromInstanceID(device_->id) != nullptr; }

bool VirtualPad::heard() const {
    // Without SDL's video there is no window to hold the focus, so being opened is enough.
    return opened() && (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetKeyboardFocus() != nullptr);
}

}  // namespace platform

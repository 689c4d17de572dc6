// SPDX-License-Identifier: MIT
#include <algorithm>
#include <map>

#include "platform/gamepad.hpp"
#include "platform/native.hpp"
#include "platform/window_output.hpp"

namespace platform {

static_assert(keys::ESCAPE == SDLK_ESCAPE);
static_assert(keys::SPACE == SDLK_SPACE);
static_assert(keys::NUM_1 == SDLK_1 && keys::NUM_2 == SDLK_2 && keys::NUM_3 == SDLK_3);
static_assert(keys::A == SDLK_a && keys::B == SDLK_b && keys::D == SDLK_d);
static_assert(keys::P == SDLK_p && keys::R == SDLK_r && keys::S == SDLK_s);
static_assert(keys::W == SDLK_w && keys::X == SDLK_x);
static_assert(keys::UP == SDLK_UP && keys::DOWN == SDLK_DOWN);
static_assert(keys::LEFT == SDLK_LEFT && keys::RIGHT == SDLK_RIGHT);
static_assert(keys::F11 == SDLK_F11 && keys::RETURN == SDLK_RETURN);

static_assert(PadButton::a == PadButton{SDL_CONTROLLER_BUTTON_A});
static_assert(PadButton::b == PadButton{SDL_CONTROLLER_BUTTON_B});
static_assert(PadButton::x == PadButton{SDL_CONTROLLER_BUTTON_X});
static_assert(PadButton::y == PadButton{SDL_CONTROLLER_BUTTON_Y});
static_assert(PadButton::back == PadButton{SDL_CONTROLLER_BUTTON_BACK});
static_assert(PadButton::guide == PadButton{SDL_CONTROLLER_BUTTON_GUIDE});
static_assert(PadButton::start == PadButton{SDL_CONTROLLER_BUTTON_START});
static_assert(PadButton::left_stick == PadButton{SDL_CONTROLLER_BUTTON_LEFTSTICK});
static_assert(PadButton::right_stick == PadButton{SDL_CONTROLLER_BUTTON_RIGHTSTICK});
static_assert(PadButton::left_shoulder == PadButton{SDL_CONTROLLER_BUTTON_LEFTSHOULDER});
static_assert(PadButton::right_shoulder == PadButton{SDL_CONTROLLER_BUTTON_RIGHTSHOULDER});
static_assert(PadButton::dpad_up == PadButton{SDL_CONTROLLER_BUTTON_DPAD_UP});
static_assert(PadButton::dpad_down == PadButton{SDL_CONTROLLER_BUTTON_DPAD_DOWN});
static_assert(PadButton::dpad_left == PadButton{SDL_CONTROLLER_BUTTON_DPAD_LEFT});
static_assert(PadButton::dpad_right == PadButton{SDL_CONTROLLER_BUTTON_DPAD_RIGHT});
static_assert(PAD_BUTTON_SLOTS >= SDL_CONTROLLER_BUTTON_MAX);
static_assert(PadAxis::left_x == PadAxis{SDL_CONTROLLER_AXIS_LEFTX});
static_assert(PadAxis::left_y == PadAxis{SDL_CONTROLLER_AXIS_LEFTY});
static_assert(PadAxis::right_x == PadAxis{SDL_CONTROLLER_AXIS_RIGHTX});
static_assert(PadAxis::right_y == PadAxis{SDL_CONTROLLER_AXIS_RIGHTY});
static_assert(PadAxis::left_trigger == PadAxis{SDL_CONTROLLER_AXIS_TRIGGERLEFT});
static_assert(PadAxis::right_trigger == PadAxis{SDL_CONTROLLER_AXIS_TRIGGERRIGHT});
static_assert(PAD_AXIS_SLOTS >= SDL_CONTROLLER_AXIS_MAX);

namespace {

// The connected controllers, opened as SDL announces them, and what their
// buttons and sticks hold. Emptied before SDL shuts down.
PadMapping& mapping_in_use() {
    static PadMapping mapping;
    return mapping;
}

struct Controllers {
    std::map<SDL_JoystickID, detail::LibraryPtr<SDL_GameController, SDL_GameControllerClose>> open;
    Gamepads pads{mapping_in_use()};
};
Controllers controllers;

void open_controller(int device_index, std::vector<Event>& events) {
    SDL_GameController* opened = SDL_GameControllerOpen(device_index);
    // One that cannot be opened is not played with; the keyboard still is.
    if (opened == nullptr) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(opened));
    // SDL may announce a controller twice; opening it again only counts up.
    auto [slot, added] = controllers.open.try_emplace(id);
    if (added) {
        slot->second.reset(opened);
    } else {
        SDL_GameControllerClose(opened);
    }
    controllers.pads.handle({PadEvent::Kind::connected, id}, events);
}

// A controller's event becomes the key-downs it stands for, at its place in
// the queue.
void translate_controller(const SDL_Event& raw, std::vector<Event>& events) {
    Gamepads& pads = controllers.pads;
    switch (raw.type) {
    case SDL_CONTROLLERDEVICEADDED: open_controller(raw.cdevice.which, events); break;
    case SDL_CONTROLLERDEVICEREMOVED:
        pads.handle({PadEvent::Kind::disconnected, raw.cdevice.which}, events);
        controllers.open.erase(raw.cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const auto kind = raw.type == SDL_CONTROLLERBUTTONDOWN ? PadEvent::Kind::button_down
                                                               : PadEvent::Kind::button_up;
        pads.handle({kind, raw.cbutton.which, PadButton{raw.cbutton.button}}, events);
        break;
    }
    case SDL_CONTROLLERAXISMOTION:
        pads.handle({PadEvent::Kind::axis, raw.caxis.which, PadButton::a,
                     PadAxis{raw.caxis.axis}, raw.caxis.value},
                    events);
        break;
    default: break;
    }
}

}  // namespace

void detail::start_controllers() {
    // The game plays from the keyboard alone when controllers cannot be had.
    // Controllers already connected are announced by the first events.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void detail::close_controllers() { controllers = {}; }

void use_pad_mapping(PadMapping mapping) {
    mapping_in_use() = std::move(mapping);
    controllers.pads = Gamepads(mapping_in_use());
}

bool KeySnapshot::is_held(KeyCode key) const {
    return std::find(held.begin(), held.end(), key) != held.end();
}

namespace {

// F11, or Alt with Enter: keys of the window, never of the game.
bool is_full_screen_key(const SDL_Keysym& key) {
    if (key.sym == keys::F11) return true;
    return (key.sym == keys::RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT) != 0;
}

}  // namespace

std::vector<Event> poll_events() {
    std::vector<Event> events;
    SDL_Event raw;
    while (SDL_PollEvent(&raw) != 0) {
        if (raw.type == SDL_QUIT) {
            events.push_back({Event::Kind::quit, 0});
        } else if (raw.type == SDL_KEYDOWN && raw.key.repeat == 0) {
            // A held key's auto-repeat is dropped: one press, one key-down.
            if (is_full_screen_key(raw.key.keysym)) {
                detail::toggle_full_screen(SDL_GetWindowFromID(raw.key.windowID));
            } else {
                events.push_back({Event::Kind::key_down, raw.key.keysym.sym});
            }
        } else if (raw.type == SDL_WINDOWEVENT && raw.window.event == SDL_WINDOWEVENT_EXPOSED) {
            // What the window showed is gone; it is sent whole at the next present.
            if (auto* output = detail::output_of(SDL_GetWindowFromID(raw.window.windowID))) {
                output->exposed();
            }
        } else if (raw.type == SDL_WINDOWEVENT && raw.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Keys let go while another window has the keyboard would never
            // be seen released: none is held from here on, on the keyboard
            // (SDL does this itself on X11; the promise should not hang on
            // that) or on a controller.
            SDL_ResetKeyboard();
            controllers.pads.release_all();
            events.push_back({Event::Kind::focus_lost, 0});
        } else {
            translate_controller(raw, events);
        }
    }
    return events;
}

KeySnapshot sample_keys() {
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    KeySnapshot snapshot;
    for (int code = 0; code < count; ++code) {
        if (state[code] != 0) {
            snapshot.held.push_back(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(code)));
        }
    }
    controllers.pads.add_held(snapshot.held);
    return snapshot;
}

}  // namespace platform

#include <algorithm>

#include "platform/native.hpp"

namespace platform {

static_assert(keys::ESCAPE == SDLK_ESCAPE);
static_assert(keys::SPACE == SDLK_SPACE);
static_assert(keys::NUM_1 == SDLK_1 && keys::NUM_2 == SDLK_2 && keys::NUM_3 == SDLK_3);
static_assert(keys::A == SDLK_a && keys::B == SDLK_b && keys::D == SDLK_d);
static_assert(keys::P == SDLK_p && keys::R == SDLK_r && keys::S == SDLK_s);
static_assert(keys::W == SDLK_w && keys::X == SDLK_x);
static_assert(keys::UP == SDLK_UP && keys::DOWN == SDLK_DOWN);
static_assert(keys::LEFT == SDLK_LEFT && keys::RIGHT == SDLK_RIGHT);
static_assert(keys::KEYPAD_1 == SDLK_KP_1);

std::optional<KeyCode> key_from_name(const std::string& name) {
    const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    if (key == SDLK_UNKNOWN) return std::nullopt;
    return key;
}

std::string key_name(KeyCode key) { return SDL_GetKeyName(key); }

bool KeySnapshot::is_held(KeyCode key) const {
    return std::find(held.begin(), held.end(), key) != held.end();
}

std::vector<Event> poll_events() {
    std::vector<Event> events;
    SDL_Event raw;
    while (SDL_PollEvent(&raw) != 0) {
        if (raw.type == SDL_QUIT) {
            events.push_back({Event::Kind::quit, 0});
        } else if (raw.type == SDL_KEYDOWN && raw.key.repeat == 0) {
            // A held key's auto-repeat is dropped: one press, one key-down.
            events.push_back({Event::Kind::key_down, raw.key.keysym.sym});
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
    return snapshot;
}

void inject_key_down(KeyCode key, bool repeat) {
    SDL_Event raw{};
    raw.type = SDL_KEYDOWN;
    raw.key.state = SDL_PRESSED;
    raw.key.repeat = repeat ? 1 : 0;
    raw.key.keysym.sym = key;
    raw.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    if (SDL_PushEvent(&raw) < 0) fail("cannot queue a key event");
}

void inject_event(InjectedEvent kind) {
    SDL_Event raw{};
    switch (kind) {
    case InjectedEvent::quit: raw.type = SDL_QUIT; break;
    case InjectedEvent::key_up: raw.type = SDL_KEYUP; break;
    case InjectedEvent::mouse_motion: raw.type = SDL_MOUSEMOTION; break;
    }
    if (SDL_PushEvent(&raw) < 0) fail("cannot queue an event");
}

}  // namespace platform

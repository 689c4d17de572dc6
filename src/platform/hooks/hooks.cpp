// SPDX-License-Identifier: MIT
#include "platform/hooks/hooks.hpp"

#include <cstring>

#include "platform/native.hpp"

namespace platform {

// Gives direct access to a frame's canvas and to SDL's event queue. The pixel readers all pass
// through one check that admits only offscreen frames and flushes pending drawing, then copy from
// the surface's memory. The injectors build raw SDL events and push them, so they take effect only
// when the queue is next read. Failures surface as exceptions. The assertion ties the header's
// key, built from a bare scancode number, to SDL's own constant, so a mismatch stops the build.
static_assert(keys::KEYPAD_1 == SDLK_KP_1);

namespace {

const detail::Canvas& readable(const Frame& frame) {
    const detail::Canvas& canvas = detail::CanvasOf::of(frame);
    if (!canvas.surface) throw Error("only an offscreen frame can be read");
    // SDL may hold draw calls back in a batch. Without the flush the surface's memory could lag
    // behind what has been drawn, and the readers would return old pixels.
    SDL_RenderFlush(canvas.renderer.get());
    return canvas;
}

SDL_Keymod modifiers_of(HeldAlt alt) {
    switch (alt) {
    case HeldAlt::none: break;
    case HeldAlt::left: return KMOD_LALT;
    case HeldAlt::right: return KMOD_RALT;
    }
    return KMOD_NONE;
}

}  // namespace

Color pixel(const Frame& frame, int x, int y) {
    // The check comes before any address is worked out, since x and y go straight into the pointer
    // arithmetic below.
    if (x < 0 || y < 0 || x >= frame.width() || y >= frame.height()) {
        throw Error("pixel outside the frame");
    }
    const SDL_Surface* surface = readable(frame).surface.get();
    Uint32 value = 0;
    // The pitch is a row's length in bytes and may exceed width * 4, so rows are stepped by pitch
    // and columns by 4. With a pitch of 1280, pixel (3, 2) starts at byte 2572.
    std::memcpy(&value, static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4,
                sizeof value);
    Color color;
    SDL_GetRGB(value, surface->format, &color.r, &color.g, &color.b);
    return color;
}

std::vector<std::uint32_t> surface_pixels(const Frame& frame) {
    const SDL_Surface* surface = readable(frame).surface.get();
    const int width = frame.width();
    // The offscreen surface is always ARGB8888, so a row is already 0xAARRGGBB.
    std::vector<std::uint32_t> all(static_cast<std::size_t>(width) *
                                   static_cast<std::size_t>(frame.height()));
    // Copied a row at a time because the surface may pad its rows while the result is packed
    // without gaps.
    for (int y = 0; y < frame.height(); ++y) {
        std::memcpy(all.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                    static_cast<const Uint8*>(surface->pixels) + y * surface->pitch,
                    static_cast<std::size_t>(width) * 4);
    }
    return all;
}

std::vector<std::uint32_t> pixels(const Frame& frame) {
    std::vector<std::uint32_t> all = surface_pixels(frame);
    // Drops the alpha byte, so 0x80FF0000 becomes 0xFF0000 and pixels that differ only in alpha
    // compare equal.
    for (std::uint32_t& value : all) value &= 0xFFFFFF;
    return all;
}

void set_text_cache(Frame& frame, bool enabled) {
    detail::TextCache& cache = detail::CanvasOf::of(frame).texts;
    cache.enabled = enabled;
    // Both stores are emptied whichever way the switch goes, so no text rendered under the old
    // setting is used under the new one.
    cache.entries.clear();
    cache.uncached.clear();
}

void toggle_full_screen(Frame& frame) {
    detail::toggle_full_screen(detail::CanvasOf::of(frame).window.get());
}

std::optional<KeyCode> key_from_name(const std::string& name) {
    const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    if (key == SDLK_UNKNOWN) return std::nullopt;
    return key;
}

std::string key_name(KeyCode key) { return SDL_GetKeyName(key); }

void inject_key_down(KeyCode key, bool repeat, HeldAlt alt) {
    SDL_Event raw{};
    raw.type = SDL_KEYDOWN;
    raw.key.state = SDL_PRESSED;
    raw.key.repeat = repeat ? 1 : 0;
    raw.key.keysym.mod = static_cast<Uint16>(modifiers_of(alt));
    raw.key.keysym.sym = key;
    // The scancode is looked up from the key, so the event names the same key both ways under the
    // current keyboard layout.
    raw.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    // SDL returns 0 when an event filter drops the event and a negative value on failure; only the
    // failure throws.
    if (SDL_PushEvent(&raw) < 0) fail("cannot queue a key event");
}

void inject_event(InjectedEvent kind) {
    SDL_Event raw{};
    switch (kind) {
    case InjectedEvent::quit: raw.type = SDL_QUIT; break;
    case InjectedEvent::key_up: raw.type = SDL_KEYUP; break;
    case InjectedEvent::mouse_motion: raw.type = SDL_MOUSEMOTION; break;
    case InjectedEvent::focus_lost:
    case InjectedEvent::focus_gained:
        raw.type = SDL_WINDOWEVENT;
        // Both focus changes share one SDL event type, so the window event's own code has to tell
        // them apart.
        raw.window.event = kind == InjectedEvent::focus_lost ? SDL_WINDOWEVENT_FOCUS_LOST
                                                             : SDL_WINDOWEVENT_FOCUS_GAINED;
        break;
    }
    if (SDL_PushEvent(&raw) < 0) fail("cannot queue an event");
}

}  // namespace platform

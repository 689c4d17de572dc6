// SPDX-License-Identifier: MIT
// What the platform layer's own files share about the libraries: the
// completed handle types and the one-line failure. Only src/platform includes
// this header.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/platform.hpp"

namespace platform {

[[noreturn]] inline void fail(const std::string& what) {
    throw Error(what + ": " + SDL_GetError());
}

namespace detail {

// The frame's texts, by font, colour and text (text.cpp).
struct TextCache {
    struct Entry {
        TextImage image;
        bool used = true;
    };
    bool enabled = true;
    std::unordered_map<std::string, Entry> entries;
    std::deque<TextImage> uncached;  // a deque keeps earlier references valid
    // The images of the texts a window frame recorded, until its present has
    // drawn them: held here, where they go before the renderer they belong to.
    std::vector<std::shared_ptr<Texture>> waiting;

    static std::string key(std::uint64_t font_id, std::string_view text, Color color);
    // Keeps what the frame that just ended drew; forgets the rest.
    void start_frame();
};

// A library object that frees itself with the library's own call.
template <class T, void (*Free)(T*)>
struct FreeWith {
    void operator()(T* object) const noexcept { Free(object); }
};
template <class T, void (*Free)(T*)>
using LibraryPtr = std::unique_ptr<T, FreeWith<T, Free>>;
// SDL_RWclose's status is of no use to a release.
inline void close_stream(SDL_RWops* stream) { SDL_RWclose(stream); }

// Desktop full screen on or off (video.cpp); a null window is left alone.
void toggle_full_screen(SDL_Window* window);

// The renderer's calls for each kind of drawing (video.cpp), the same whether
// a frame draws at once or a window's present draws what its frame recorded.
void paint_rect(SDL_Renderer* renderer, const SDL_Rect& rect, Color color);
void paint_panel(SDL_Renderer* renderer, const SDL_Rect& rect, std::uint8_t alpha);
void paint_text(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& rect);

class WindowOutput;
struct ReleaseOutput {
    void operator()(WindowOutput* output) const noexcept;
};

// Members are destroyed from the last up: the cache's textures belong to the
// renderer, which draws on the surface or into the window's output.
struct Canvas {
    LibraryPtr<SDL_Window, SDL_DestroyWindow> window;
    std::unique_ptr<WindowOutput, ReleaseOutput> output;  // windows only
    LibraryPtr<SDL_Surface, SDL_FreeSurface> surface;     // offscreen frames only
    LibraryPtr<SDL_Renderer, SDL_DestroyRenderer> renderer;
    TextCache texts;
};

// A frame's canvas, for the hooks of the tests (hooks.cpp): inline, so that
// the game, which never asks, holds no trace of it.
struct CanvasOf {
    static Canvas& of(const Frame& frame) { return *frame.canvas_; }
};

// The font is closed before the face's bytes it reads from are let go.
struct FontFace {
    std::shared_ptr<const std::vector<unsigned char>> bytes;  // none when opened from the path
    LibraryPtr<TTF_Font, TTF_CloseFont> font;
};

struct Texture {
    LibraryPtr<SDL_Texture, SDL_DestroyTexture> texture;
};

// Starts SDL with `flags` on the display of the platform the game runs on
// (each port's display.cpp): refuses when no display can be reached, steers SDL to the
// one there is, keeps the window system's own complaints off the terminal
// where it can, and refuses a driver nobody could see, unless the player
// asked for one with SDL_VIDEODRIVER. A refusal is one Error naming the
// display and the reason.
void open_display(Uint32 flags);
// What desktops know the game's windows by (each port's display.cpp),
// matched to the menu entry of that desktop id; set before SDL's video
// starts, which reads it only then.
void name_windows(std::string_view app_id);

// The folder holding the face a port ships (the port's face.cpp), ending in
// its separator, or empty for the working folder; face_bundled/ finds the
// file there.
std::string bundled_face_folder();

// Game controllers (input.cpp): started with the window, closed before SDL
// shuts down.
void start_controllers();
void close_controllers();

}  // namespace detail
}  // namespace platform

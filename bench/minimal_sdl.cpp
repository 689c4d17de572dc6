// SPDX-License-Identifier: MIT
// The least a program can do to show the level-select picture at 60 frames
// per second: find the default face, make the five text images once, then
// clear, copy, present and sleep to the same absolute deadlines as the
// game's limiter. Its figures are what the game's are compared with.
//
//   minimal_sdl FRAMES LAUNCH_REALTIME_NS TITLE_PIXEL_SIZE SMALL_PIXEL_SIZE
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame_stats.hpp"

namespace {

// Returns the file of the best match, or an empty path if there is none, in which case opening the
// fonts fails and `main` stops with an error.
std::string face_file() {
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:bold"));
    // Both substitutions have to come before `FcFontMatch`, which expects a pattern already
    // completed by the configuration's rules and the defaults.
    FcConfigSubstitute(config, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, wanted, &result);
    FcChar8* file = nullptr;
    std::string path;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        // The string belongs to `match`, so it is copied before the pattern is destroyed.
        path = reinterpret_cast<const char*>(file);
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(wanted);
    FcConfigDestroy(config);
    return path;
}

void sleep_until(std::int64_t deadline) {
    timespec ts{static_cast<time_t>(deadline / 1'000'000'000), static_cast<long>(deadline % 1'000'000'000)};
    // The deadline is absolute, so a sleep broken off by a signal is simply repeated with the same
    // `ts`; no remaining time has to be worked out.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

struct Line {
    const char* text;
    bool title;
    SDL_Color color;
    int top;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s FRAMES LAUNCH_REALTIME_NS TITLE_PIXEL_SIZE SMALL_PIXEL_SIZE\n", argv[0]);
        return 2;
    }
    const std::size_t frames = std::strtoull(argv[1], nullptr, 10);
    bench::FrameStats stats(std::strtoll(argv[2], nullptr, 10), frames);
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) {
        std::fprintf(stderr, "minimal_sdl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600,
                                          SDL_WINDOW_SHOWN);
    // The same renderer the game uses (software, on the window's surface), so
    // the comparison is of the programs and not of two drawing paths.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A failed window leaves the renderer null, so the one check after the fonts are opened
    // reports either failure.
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    const std::string face = face_file();
    TTF_Font* title = TTF_OpenFont(face.c_str(), std::atoi(argv[3]));
    TTF_Font* small = TTF_OpenFont(face.c_str(), std::atoi(argv[4]));
    if (renderer == nullptr || title == nullptr || small == nullptr) {
        std::fprintf(stderr, "minimal_sdl: %s\n", SDL_GetError());
        return 1;
    }
    const Line lines[] = {{"BRELVANE ZUREVI", true, {0, 0, 255, 255}, 100},
                          {"Press 1 - Level 1 (Easy)", false, {255, 255, 255, 255}, 280},
                          {"Press 2 - Level 2 (Medium)", false, {255, 255, 255, 255}, 340},
                          {"Press 3 - Level 3 (Hard)", false, {255, 255, 255, 255}, 400},
                          {"Press ESC to Quit", false, {255, 255, 255, 255}, 520}};
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    std::printf("renderer %s\n", info.name);
    SDL_Texture* textures[5];
    SDL_Rect places[5];
    for (int i = 0; i < 5; ++i) {
        SDL_Surface* s = TTF_RenderUTF8_Blended(lines[i].title ? title : small, lines[i].text, lines[i].color);
        textures[i] = SDL_CreateTextureFromSurface(renderer, s);
        // 400 is half the window's width. The size has to be read before the surface is freed.
        places[i] = {400 - s->w / 2, lines[i].top, s->w, s->h};
        SDL_FreeSurface(s);
    }
    // Integer division gives 16'666'666 ns, a fraction of a nanosecond short of a sixtieth of a
    // second.
    const std::int64_t period = 1'000'000'000 / 60;
    std::int64_t deadline = bench::clock_ns(CLOCK_MONOTONIC);
    bool running = true;
    for (std::size_t n = 0; n < frames && running; ++n) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            // A quit event ends the loop after the current frame, which is still presented, waited
            // for and counted.
            if (event.type == SDL_QUIT) running = false;
        }
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (int i = 0; i < 5; ++i) SDL_RenderCopy(renderer, textures[i], nullptr, &places[i]);
        SDL_RenderPresent(renderer);
        stats.presented();
        const std::int64_t target = deadline + period;
        const std::int64_t now = bench::clock_ns(CLOCK_MONOTONIC);
        // A late frame restarts the schedule from now, without a burst of short frames to catch
        // up. With the last deadline at 0 ms and now at 20 ms, the next target is about 36.7 ms,
        // not 33.3 ms. A frame in time keeps `target` as its base, so waking a little late does
        // not add up.
        if (target <= now) {
            deadline = now;
        } else {
            sleep_until(target);
            deadline = target;
        }
        stats.woke();
    }
    // Printed before the clean-up, because CPU time and peak memory are read inside `print` and
    // would otherwise include it.
    stats.print("minimal_sdl");
    for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    TTF_CloseFont(small);
    TTF_CloseFont(title);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
    return 0;
}

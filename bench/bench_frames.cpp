// SPDX-License-Identifier: MIT
// One whole frame of each game state on the offscreen frame with the real
// face, next to its floor: the same picture by the fewest raw SDL calls,
// once with every text rendered anew and once with the texts made ahead.
//
// Before timing, every scene's game frame and floor are compared pixel by
// pixel; a floor that drew a different picture would make its ratio a lie,
// so a mismatch ends the run with a failure.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "floor.hpp"
#include "platform/hooks/hooks.hpp"
#include "scenes.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// `make` builds a fresh scene on each call, so the pixel check and the benchmarks don't share one.
// `playing` marks the scenes whose picture has to be taken after an update, because the field
// moves before it is drawn.
struct Case {
    const char* name;
    std::function<bench::Scene()> make;
    bool playing;
};

const Case CASES[] = {
    {"level_select", bench::level_select_scene, false},
    {"shop", bench::shop_scene, false},
    {"game_over", bench::game_over_scene, false},
    {"playing_typical", bench::typical_scene, true},
    {"playing_heavy", [] { return bench::heavy_scene(1); }, true},
};

// The member order matters: `layer` is built before the fonts and destroyed after them, and
// `sizes` reads `fonts`, so it has to come later. `sizes` runs title, font, small, tiny, which is
// the index order that `PictureText::font` uses.
struct World {
    platform::Platform layer{platform::Backend::headless};
    game::Fonts fonts = game::init_fonts();
    std::string face = platform::default_face_file();
    std::array<int, 4> sizes{fonts.title_font.pixel_size(), fonts.font.pixel_size(),
                             fonts.small_font.pixel_size(), fonts.tiny_font.pixel_size()};
};

// Built on the first call, which comes from the pixel check in `main`, and then shared, so the
// platform and fonts are set up once and outside the timed spans.
World& world() {
    static World instance;
    return instance;
}

// Turns a case into the floor's drawing steps. A playing case is first advanced by one update with
// the same frame time, fixed clock and random seed as `GameFrame`, so the positions match those
// the game draws.
bench::Picture picture_of(const Case& c) {
    const bench::Scene scene = c.make();
    if (c.playing) {
        // The field is drawn where this frame's update leaves it.
        game::Game moved;
        bench::install(scene, moved);
        // `update_field` needs a frame to draw into, but just the moved records are wanted here,
        // so a single pixel is enough.
        platform::Frame scratch = platform::Frame::offscreen(1, 1);
        platform::Random random = platform::random_from_seed(1);
        const platform::FixedClock clock(bench::FRAME_TIME);
        game::Services services{scratch, world().fonts, random, clock};
        game::update_field(moved, {bench::FRAME_TIME, {}, {}}, services);
        return bench::playing_picture(moved, scene.shop);
    }
    switch (game::current_state(scene.game)) {
    case game::GameState::level_select: return bench::level_select_picture();
    case game::GameState::shop_open: return bench::shop_picture(scene.shop);
    default: return bench::game_over_picture(scene.game);
    }
}

// The game side of the comparison: a full-size frame plus what `run_frame` needs. `run` is the
// untimed form used by the pixel check; `BM_frame` repeats its steps with the clock started
// between installing and running.
struct GameFrame {
    platform::Frame screen = platform::Frame::offscreen(game::SCREEN_W, game::SCREEN_H);
    platform::Random random = platform::random_from_seed(1);
    game::Game game;
    game::FrameInput input{bench::FRAME_TIME, {}, {}};
    platform::FixedClock clock{bench::FRAME_TIME};

    void run(const bench::Scene& scene) {
        bench::install(scene, game);
        game::Services services{screen, world().fonts, random, clock};
        game::run_frame(game, input, services);
    }
};

void BM_frame(benchmark::State& state, const Case& c) {
    const bench::Scene scene = c.make();
    GameFrame frame;
    for (auto _ : state) {
        // `run_frame` changes the game, so the scene is put back before each iteration; without
        // this, later iterations would time a field that has drifted. It stands before `start`, so
        // copying the scene is not counted.
        bench::install(scene, frame.game);
        game::Services services{frame.screen, world().fonts, frame.random, frame.clock};
        const auto start = Clock::now();
        game::run_frame(frame.game, frame.input, services);
        benchmark::DoNotOptimize(platform::pixel(frame.screen, 0, 0));  // flushes the renderer
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

// The picture, the fonts and, if `prerendered`, the text textures are made before the loop, so the
// manual time covers drawing and the flush alone.
void BM_floor(benchmark::State& state, const Case& c, bool prerendered) {
    const bench::Picture picture = picture_of(c);
    bench::Floor floor(world().face, world().sizes);
    if (prerendered) floor.prerender(picture);
    for (auto _ : state) {
        const auto start = Clock::now();
        if (prerendered) {
            floor.draw_prerendered(picture);
        } else {
            floor.draw(picture);
        }
        // Reading a pixel flushes the queued renderer commands, so the drawing is finished inside
        // the measured span, as in `BM_frame`.
        benchmark::DoNotOptimize(floor.pixel(0, 0));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

// Every pixel of the game's frame against both floors.
bool same_pictures(const Case& c) {
    GameFrame frame;
    frame.run(c.make());
    const bench::Picture picture = picture_of(c);
    // Each way of drawing gets its own surface, so neither can pass on pixels that the other left
    // behind.
    bench::Floor anew(world().face, world().sizes);
    anew.draw(picture);
    bench::Floor ahead(world().face, world().sizes);
    ahead.prerender(picture);
    ahead.draw_prerendered(picture);
    for (int y = 0; y < game::SCREEN_H; ++y) {
        for (int x = 0; x < game::SCREEN_W; ++x) {
            const platform::Color want = platform::pixel(frame.screen, x, y);
            if (anew.pixel(x, y) != want || ahead.pixel(x, y) != want) {
                std::fprintf(stderr, "%s: the floor differs from the game's frame at (%d, %d)\n",
                             c.name, x, y);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (const Case& c : CASES) {
        // The check runs while the benchmarks are being registered, and nothing is timed until the
        // loop ends. A mismatch in the last case therefore still stops the run before the first
        // figure, whatever filter was given.
        if (!same_pictures(c)) return 1;
        const std::string name = c.name;
        benchmark::RegisterBenchmark(("frame/" + name).c_str(), BM_frame, c)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("floor/" + name).c_str(), BM_floor, c, false)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("floor_texts_made_ahead/" + name).c_str(), BM_floor, c, true)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

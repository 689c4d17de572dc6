// SPDX-License-Identifier: MIT
// The update of a Playing frame (`game::update_field`) without the drawing on
// top of it (a 1 x 1 offscreen frame takes the rectangles), at the heavy load and at 4x and 16x it. Every enemy
// tests every player bullet and the player tests every enemy and enemy
// bullet, so the cost grows with enemies x bullets; these figures show how.
#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/hooks/hooks.hpp"
#include "scenes.hpp"

namespace {

using Clock = std::chrono::steady_clock;

void BM_update(benchmark::State& state) {
    static const platform::Platform layer(platform::Backend::headless);
    static const game::Fonts fonts = game::init_fonts();  // a frame's service; the update draws no text
    const int scale = static_cast<int>(state.range(0));
    const bench::Scene scene = bench::heavy_scene(scale);
    platform::Frame screen = platform::Frame::offscreen(1, 1);
    platform::Random random = platform::random_from_seed(1);
    const platform::FixedClock clock(bench::FRAME_TIME);
    game::Services services{screen, fonts, random, clock};
    const game::FrameInput input{bench::FRAME_TIME, {}, {}};
    game::Game game;
    for (auto _ : state) {
        bench::install(scene, game);
        const auto start = Clock::now();
        game::update_field(game, input, services);
        benchmark::DoNotOptimize(platform::pixel(screen, 0, 0));  // flushes the renderer
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    // A field that lost records would measure less work than it claims.
    if (game.enemies_list.size() != scene.game.enemies_list.size() ||
        game.player_bullets_list.size() != scene.game.player_bullets_list.size() ||
        !game.game_active_flag) {
        state.SkipWithError("the field changed its make-up during the update");
    }
    state.counters["enemies"] = static_cast<double>(scene.game.enemies_list.size());
    state.counters["player_bullets"] = static_cast<double>(scene.game.player_bullets_list.size());
    state.counters["enemy_bullets"] = static_cast<double>(scene.game.enemy_bullets_list.size());
}

}  // namespace

BENCHMARK(BM_update)->Name("update/heavy_x")->Arg(1)->Arg(4)->Arg(16)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

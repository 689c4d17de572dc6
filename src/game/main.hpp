// SPDX-License-Identifier: MIT
// The game loop: its state, the handling of key-down events, the four game
// states and the order of updates and drawing within a frame.
//
// A frame is a function of its inputs (frame time, key snapshot, events, the
// random engine, the clock) over `Game` and the shop state, drawn into any frame: the
// executable feeds it from the real window and clock, tests and the replay
// tool from data.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "game/bullet.hpp"
#include "game/enemy.hpp"
#include "game/player.hpp"
#include "game/shop.hpp"
#include "game/ui.hpp"
#include "platform/random.hpp"

namespace game {

enum class GameState { level_select, playing, shop_open, game_over };

// Every state, in the order of the enum: the one list that sizes each table
// indexed by state (std::array<T, STATE_COUNT>).
constexpr std::array ALL_STATES{GameState::level_select, GameState::playing, GameState::shop_open,
                                GameState::game_over};
constexpr std::size_t STATE_COUNT = ALL_STATES.size();

// A state's name in traces, messages and test names. The switch has no
// default, so a new state fails the build here (-Werror=switch) until it is
// named, and the check below until it is listed in ALL_STATES.
constexpr std::string_view state_name(GameState state) {
    switch (state) {
    case GameState::level_select: return "level_select";
    case GameState::playing: return "playing";
    case GameState::shop_open: return "shop_open";
    case GameState::game_over: return "game_over";
    }
    return {};
}

static_assert(lists_every_value(ALL_STATES, state_name),
              "ALL_STATES lists every GameState, in the enum's order");

struct Game {
    Player game_player;
    std::vector<PlayerBullet> player_bullets_list;
    std::vector<EnemyBullet> enemy_bullets_list;
    std::vector<Enemy> enemies_list;
    int score_num = 0;
    int current_level_num = 0;
    bool game_active_flag = false;
    Millis enemy_spawn_timer_num = 0;
    Millis enemy_shoot_timer_num = 0;
    Millis hit_happened = 0;
    bool running = true;
};

struct FrameInput {
    Millis frame_time = 0;
    platform::KeySnapshot keys;
    std::vector<platform::Event> events;
};

// What a frame draws with and draws from, besides the game's own state.
struct Services {
    Frame& screen;
    const Fonts& fonts;
    platform::Random& random;
    const platform::Clock& clock;
};

GameState current_state(const Game& game);
void level_start(Game& game, int level, Millis frame_time);
void handle_event(Game& game, const platform::Event& event, Millis frame_time);

// The update steps of a Playing frame, in play order: the ship moves, enemies
// spawn and fire, both bullet passes and the enemy pass run (drawing the
// bullets and enemies as they go), and a contact costs a hit point. The ship,
// the information line and the hit points are drawn on top by `run_frame`.
void update_field(Game& game, const FrameInput& input, Services& services);

// Clears the frame, handles the events in order of arrival, then updates and
// draws the state they left. Returns that state. Presenting and waiting are
// the caller's.
GameState run_frame(Game& game, const FrameInput& input, Services& services);

// The executable: start-up, the loop of frames at up to 60 per second, and
// shutdown. Returns the exit status; a failure becomes one line where the
// player sees it (`platform::report_failure`).
int run_game();

}  // namespace game

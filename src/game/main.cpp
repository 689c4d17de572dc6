// SPDX-License-Identifier: MIT
#include "game/main.hpp"

#include <array>
#include <exception>
#include <memory>
#include <string>

#include "game/icon.hpp"
#include "platform/shown.hpp"

namespace game {

namespace {

bool is_playing(const Game& game) { return game.game_active_flag && !shop_state.shop_open; }

void toggle_shop() {
    shop_state.shop_open = !shop_state.shop_open;
    shop_state.tip_text.clear();
}

// Each key stands for one action (`ACTIONS`), which acts only in the states
// where it means something.
void handle_key_down(Game& game, KeyCode key, Millis frame_time) {
    const std::optional<Action> action = action_of_key(key);
    if (!action) return;
    switch (*action) {
    case Action::quit: game.running = false; break;
    case Action::level_1:
    case Action::level_2:
    case Action::level_3:
        if (game.current_level_num == 0) level_start(game, *level_of(*action), frame_time);
        break;
    case Action::turn_up:
    case Action::turn_down:
    case Action::turn_left:
    case Action::turn_right:
        if (game.current_level_num != 0 && is_playing(game)) game.game_player.change_dir(key);
        break;
    case Action::back:
        if (!game.game_active_flag && game.current_level_num != 0) {
            game.current_level_num = 0;
            reset_shop_hp();
        }
        break;
    case Action::fire:
        if (is_playing(game)) game.game_player.fire(game.player_bullets_list);
        break;
    case Action::shop:
        if (game.game_active_flag) toggle_shop();
        break;
    case Action::buy:
        if (shop_state.shop_open) game.score_num = buy_amulet(game.score_num, frame_time);
        break;
    case Action::use_amulet:
        if (!is_playing(game)) break;
        use_amulet(frame_time);
        // Spending the last hit point on X ends the game there and then, so
        // play never goes on with no hit points left.
        if (shop_state.hp_num <= 0) game.game_active_flag = false;
        break;
    case Action::move_up:
    case Action::move_down:
    case Action::move_left:
    case Action::move_right: break;  // held keys, read by `Player::move` every frame
    }
}

void clear_field(Game& game) {
    game.enemies_list.clear();
    game.enemy_bullets_list.clear();
    game.player_bullets_list.clear();
}

void update_playing(Game& game, const FrameInput& input, Services& services) {
    update_field(game, input, services);
    Frame& screen = services.screen;
    const Fonts& fonts = services.fonts;
    game.game_player.draw(screen);
    draw_game_info(screen, fonts.small_font, fonts.tiny_font, game.score_num,
                   game.current_level_num, game.game_player);
    draw_hp_amulet(screen, fonts.tiny_font, input.frame_time, game.hit_happened);
}

}  // namespace

void update_field(Game& game, const FrameInput& input, Services& services) {
    Frame& screen = services.screen;
    const Millis now = input.frame_time;
    game.game_player.move(input.keys);
    game.enemy_spawn_timer_num = spawn_enemy(now, game.enemy_spawn_timer_num,
                                             game.current_level_num, game.enemies_list,
                                             services.random);
    game.enemy_shoot_timer_num =
        enemy_shoot(now, game.enemy_shoot_timer_num, game.enemies_list, game.enemy_bullets_list);
    update_player_bullets(screen, game.player_bullets_list);
    update_enemy_bullets(screen, game.enemy_bullets_list);
    const EnemyPassResult pass =
        update_enemies(screen, game.current_level_num, game.enemies_list, game.player_bullets_list,
                       game.game_player, game.enemy_bullets_list, game.score_num);
    game.score_num = pass.score;
    if (pass.game_over) {
        const HitResult hit = handle_hit(services.clock);
        game.hit_happened = hit.hit_happened;
        if (hit.is_game_over) {
            game.game_active_flag = false;
        } else {
            clear_field(game);
        }
    }
}

GameState current_state(const Game& game) {
    if (game.current_level_num == 0) return GameState::level_select;
    if (game.game_active_flag && shop_state.shop_open) return GameState::shop_open;
    if (game.game_active_flag) return GameState::playing;
    return GameState::game_over;
}

void level_start(Game& game, int level, Millis frame_time) {
    game.current_level_num = level;
    game.game_active_flag = true;
    game.score_num = 0;
    reset_shop_hp();
    clear_field(game);
    game.enemy_spawn_timer_num = frame_time;
    game.enemy_shoot_timer_num = frame_time;
    game.game_player = Player{};
}

void handle_event(Game& game, const platform::Event& event, Millis frame_time) {
    switch (event.kind) {
    case platform::Event::Kind::quit: game.running = false; break;
    case platform::Event::Kind::key_down: handle_key_down(game, event.key, frame_time); break;
    case platform::Event::Kind::focus_lost:
        // A player who switches away comes back to a paused game: the shop,
        // in which nothing moves, opens as P would open it. Anywhere else
        // nothing runs on unattended, so nothing changes.
        if (is_playing(game)) toggle_shop();
        break;
    }
}

GameState run_frame(Game& game, const FrameInput& input, Services& services) {
    services.screen.clear();
    for (const platform::Event& event : input.events) handle_event(game, event, input.frame_time);
    const GameState state = current_state(game);
    const Fonts& fonts = services.fonts;
    switch (state) {
    case GameState::level_select:
        draw_level_select(services.screen, fonts.title_font, fonts.small_font);
        break;
    case GameState::shop_open:
        draw_shop(services.screen, fonts.small_font, fonts.tiny_font, input.frame_time);
        break;
    case GameState::playing: update_playing(game, input, services); break;
    case GameState::game_over:
        draw_game_over(services.screen, fonts.font, fonts.small_font, game.score_num,
                       game.current_level_num);
        break;
    }
    return state;
}

namespace {

// Everything the executable's frames run on, made in this order at start-up
// and unmade in reverse at shutdown.
struct Session {
    // The face look-up runs while SDL opens the display: the two waits
    // overlap.
    platform::FaceLookup face{};
    const platform::Platform layer{platform::Backend::window, APP_ID};
    // The face is answered before the window opens, so that a look-up that
    // takes its time (or fails) leaves no black window on the screen.
    const Fonts fonts = init_fonts(face.file());
    platform::Frame screen = open_game_window();
    platform::Random random = platform::random_from_entropy();
    const platform::TickClock ticks{};
    Game game;
    Services services{screen, fonts, random, ticks};

    static platform::Frame open_game_window() {
        platform::Frame window = platform::Frame::open_window(SCREEN_W, SCREEN_H, "Brelvane Shooter");
        set_window_icon(window);
        return window;
    }

    // One frame of the real game; false once it has ended.
    bool step() {
        FrameInput input;
        input.frame_time = ticks.now();
        input.keys = platform::sample_keys();
        input.events = platform::poll_events();
        run_frame(game, input, services);
        screen.present();
        return game.running;
    }
};

// The failure is one line whatever it quotes: a part that came from outside
// (a path, a library's message) and was not escaped where it was put in is
// escaped here.
int report(const std::exception& failure) {
    platform::report_failure(platform::one_line(std::string("brelvane-shooter: ") + failure.what()));
    return 1;
}

}  // namespace

int run_game() {
    platform::use_pad_mapping(pad_mapping());
    std::shared_ptr<Session> session;
    try {
        session = std::make_shared<Session>();
    } catch (const std::exception& failure) {
        return report(failure);
    }
    // Natively the frames have all run when `run_frames` returns; in a browser
    // they are still to come, and the frame function keeps the session alive.
    auto status = std::make_shared<int>(0);
    platform::run_frames(FPS, [session = std::move(session), status] {
        try {
            return session->step();
        } catch (const std::exception& failure) {
            *status = report(failure);
            return false;
        }
    });
    return *status;
}

}  // namespace game

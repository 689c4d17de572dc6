// SPDX-License-Identifier: MIT
#include "support/dispatch.hpp"

namespace support {

using game::Direction;
using game::GameState;

std::ostream& operator<<(std::ostream& out, const Obs& o) {
    return out << "{" << game::state_name(o.state) << " level " << o.level << " score " << o.score
               << " dir " << game::direction_name(o.dir) << " bullets " << o.bullets
               << " amulets " << o.amulets << " hp " << o.hp << " running " << o.running << "}";
}

// The state is the one the caller passes in, not worked out again from the game; amulets and hit
// points come from the global shop state.
Obs observe(const Driver& driver, GameState returned) {
    return {returned,
            driver.game.current_level_num,
            driver.game.score_num,
            driver.game.game_player.current_dir,
            driver.game.player_bullets_list.size(),
            game::shop_state.amulet_num,
            game::shop_state.hp_num,
            driver.game.running};
}

// The values are set after play_into because a level start would reset them. They differ from the
// start values, so a reset shows up in the observation.
GameState enter(Driver& driver, GameState state) {
    play_into(driver, state);
    driver.game.score_num = 60;
    game::shop_state.amulet_num = 1;
    driver.game.game_player.current_dir = Direction::down;
    return game::current_state(driver.game);
}

// Expects what enter left behind: level 0 only on level select, and 0 hit points only once the
// game is over.
Obs same(GameState s) {
    return {s, s == GameState::level_select ? 0 : 1, 60, Direction::down, 0, 1,
            s == GameState::game_over ? 0 : 1, true};
}
Obs started(int level) { return {GameState::playing, level, 0, Direction::up, 0, 0, 1, true}; }
Obs ended(GameState s) {
    Obs o = same(s);
    o.running = false;
    return o;
}
Obs turned(Direction dir) {
    Obs o = same(GameState::playing);
    o.dir = dir;
    return o;
}
Obs fired() {
    Obs o = same(GameState::playing);
    o.bullets = 1;
    return o;
}
// The one amulet from enter is spent, raising the hit points from 1 to 2.
Obs amulet_used() {
    Obs o = same(GameState::playing);
    o.amulets = 0;
    o.hp = 2;
    return o;
}
// The price of 50 leaves 10 of the 60 points, and the amulet joins the one already held.
Obs bought() {
    Obs o = same(GameState::shop_open);
    o.score = 10;
    o.amulets = 2;
    return o;
}
// Score and direction outlast the return; the shop values go back to their start.
Obs back_to_select() {
    return {GameState::level_select, 0, 60, Direction::down, 0, 0, 1, true};
}

// The index must lie within STATES.
std::string in_state(const char* name, int state_index) {
    return std::string(name) + "_in_" +
           std::string(game::state_name(STATES[static_cast<std::size_t>(state_index)]));
}

}  // namespace support

// SPDX-License-Identifier: MIT
#include "support/invariants.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <sstream>

#include "game/state_rules.hpp"

namespace support {

using game::Action;
using game::GameState;

namespace {

// Builds a message from any streamable pieces.
template <typename... Parts>
std::string say(const Parts&... parts) {
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

// The `%` of C++ keeps the sign of the dividend, and a ship one step past the left or top edge has
// a negative position. With a divisor of 7, -5 gives -5 % 7 = -5, then 2, which is the same grid
// point as 2 or 9.
int mod(int value, int divisor) { return ((value % divisor) + divisor) % divisor; }

// Where the ship can be along one axis. It moves only in whole steps of
// `PLAYER_SPEED` from its start, so it stays on that grid; it steps towards an
// edge while it is strictly inside `limit` (0 below, the window less its size
// above), so it can end one step past the last grid point inside.
struct Reach {
    int grid;  // the position mod PLAYER_SPEED
    int lowest;
    int highest;
};

// As an example, a step of 7, a start of 380 and a limit of 750 give grid 2. The lowest point
// inside is 2, so the ship can end at -5; the highest is 749 - 5 = 744, so it can end at 751.
Reach reach(int start, int limit) {
    const int step = game::PLAYER_SPEED;
    const int grid = mod(start, step);
    // On grid 0 the point 0 is not strictly inside, so the lowest inside is one whole step and the
    // ship stops at exactly 0.
    const int first_inside = grid > 0 ? grid : step;  // the lowest grid point above 0
    const int last_inside = limit - 1 - mod(limit - 1 - start, step);  // the highest below limit
    return {grid, first_inside - step, last_inside + step};
}

// This is the default ship, the same one that `KeyWalk::start_level` puts back, so the reach
// worked out from it holds for every level start. It must stay above the two `Reach` constants,
// because globals in one source file are initialised in the order they are written.
const game::Player START_SHIP{};
const Reach REACH_X = reach(START_SHIP.x, game::SCREEN_W - game::PLAYER_W);
const Reach REACH_Y = reach(START_SHIP.y, game::SCREEN_H - game::PLAYER_H);

// Heights are doubles, and the sum made here may round differently from the game's. The tolerance
// keeps such a difference from counting as movement.
bool same(double a, double b) { return std::abs(a - b) < 1e-9; }

// Counts presses, whether or not they had an effect. It serves the wording of the score message
// and decides nothing.
std::size_t count_keys(const std::vector<platform::Event>& events, platform::KeyCode key) {
    return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [key](const auto& e) {
        return e.kind == platform::Event::Kind::key_down && e.key == key;
    }));
}

// Matches `after` against `before` in order: each record of `after` is either
// a survivor of a later record of `before` than the previous survivor's, or
// new; new records come only at the end. `survives(old, now)` says whether
// `now` can be `old` one frame on. The unmatched records of `before` (gone
// this frame) are returned through `gone`, the survivors through `kept` as
// (index before, index after).
template <typename Record, typename Survives>
std::string match_in_order(const char* list_name, const std::vector<Record>& before,
                           const std::vector<Record>& after, Survives survives,
                           std::size_t& first_new, std::vector<std::size_t>& gone,
                           std::vector<std::pair<std::size_t, std::size_t>>& kept) {
    // The lowest index of `before` that may still match. It moves past each survivor, so no old
    // record is matched twice and the order is kept. For before A, B, C and after B, D: B matches
    // index 1 and A is gone; D matches nothing, so `first_new` is 1; C is added to `gone` at the
    // end.
    std::size_t next_old = 0;
    // The size of `after` stands for "no new record", so callers get the number added by plain
    // subtraction, 0 in that case.
    first_new = after.size();
    gone.clear();
    kept.clear();
    for (std::size_t i = 0; i < after.size(); ++i) {
        std::size_t found = before.size();
        for (std::size_t j = next_old; j < before.size(); ++j) {
            if (survives(before[j], after[i])) {
                found = j;
                break;
            }
        }
        if (found == before.size()) {
            if (first_new == after.size()) first_new = i;
            continue;
        }
        // A survivor behind a new record breaks the order. The output lists are incomplete at this
        // point, so a caller must return the message without using them.
        if (first_new != after.size()) {
            return say(list_name, " out of creation order: record ", i,
                       " is a survivor from the frame before, but comes after new record ",
                       first_new);
        }
        for (std::size_t j = next_old; j < found; ++j) gone.push_back(j);
        kept.emplace_back(found, i);
        next_old = found + 1;
    }
    // The old records behind the last survivor are gone as well. Together with the loop above this
    // gives `gone` in ascending order.
    for (std::size_t j = next_old; j < before.size(); ++j) gone.push_back(j);
    return "";
}

// Whether `target` is a sum of some of `values` (each used at most once), with
// at most one more term taken from `extra`.
bool reachable(int target, const std::vector<int>& values, const std::vector<int>& extra) {
    // A negative target cannot be a sum of scores, and it would also make the size of the table
    // below wrap round. The terms must not be negative either, since they are subtracted to form
    // an index.
    if (target < 0) return false;
    std::vector<bool> sums(static_cast<std::size_t>(target) + 1, false);
    sums[0] = true;
    for (int v : values) {
        // Counting down is what limits each value to one use. With target 40 and the single value
        // 20, slot 40 is tried while slot 20 is still false, so 40 stays unreachable; counting up
        // would set 20 first and then reuse it for 40.
        for (int s = target; s >= v; --s) {
            if (sums[static_cast<std::size_t>(s - v)]) sums[static_cast<std::size_t>(s)] = true;
        }
    }
    if (sums[static_cast<std::size_t>(target)]) return true;
    for (int e : extra) {
        // The extra term is tried only against finished sums and is not written back, so two
        // extras cannot add up.
        if (e <= target && sums[static_cast<std::size_t>(target - e)]) return true;
    }
    return false;
}

// Where a bullet fired in each direction starts, from the ship's top-left
// corner, and its unit step: written out here rather than taken from the
// game's table, so that a wrong table shows.
struct Muzzle {
    game::Direction dir;
    int x;
    int y;
    int dx;
    int dy;
};
// For a ship at (100, 200) facing right, the shot starts at (148, 208) and steps (1, 0). These
// numbers have to be changed by hand together with the game's if the muzzles move.
constexpr Muzzle MUZZLES[] = {
    {game::Direction::up, 23, -7, 0, -1},
    {game::Direction::down, 23, 23, 0, 1},
    {game::Direction::left, -2, 8, -1, 0},
    {game::Direction::right, 48, 8, 1, 0},
};

game::PlayerBullet fired_from(const game::Player& ship, game::Direction dir) {
    for (const Muzzle& m : MUZZLES) {
        if (m.dir == dir) return {ship.x + m.x, ship.y + m.y, m.dx, m.dy};
    }
    return {ship.x, ship.y, 0, 0};
}

// The frame's key-downs, each on the state the ones before it left: which of
// them act by the key table, and what they leave for the frame's update.
struct KeyWalk {
    // Starts as a copy of the frame before and takes the effect of each key in turn. New shots are
    // kept out of its bullet list and go to `fired`, so that the list matching later sees them as
    // new records.
    StateSnapshot base;  // the state before the update; the lists as a level start left them
    bool level_started = false;
    bool returned_to_select = false;
    std::vector<game::PlayerBullet> fired;  // by Space, at the muzzle, in order
    int bought = 0;

    KeyWalk(const StateSnapshot& before, const std::vector<platform::Event>& events,
            game::Millis frame_time)
        : base(before) {
        // The order of the events matters: 1 followed by Space starts a level and fires in it,
        // while Space followed by 1 on level select leaves no shot. Events of other kinds, such as
        // quit, change nothing here.
        for (const platform::Event& event : events) {
            if (event.kind == platform::Event::Kind::key_down) press(event.key, frame_time);
        }
    }

    bool playing() const { return base.game.game_active_flag && !base.shop.shop_open; }

    void reset_shop() {
        base.shop.amulet_num = 0;
        base.shop.hp_num = 1;
        base.shop.shop_open = false;
    }

    void start_level(int level, game::Millis frame_time) {
        base.game.current_level_num = level;
        base.game.game_active_flag = true;
        base.game.score_num = 0;
        reset_shop();
        base.game.enemies_list.clear();
        base.game.enemy_bullets_list.clear();
        base.game.player_bullets_list.clear();
        // Shots collected earlier in the same frame are dropped with the bullet list, so they are
        // not expected after the start.
        fired.clear();
        // With both timers at the frame time, the time since the last spawn and the last volley is
        // 0 on the starting frame, so neither is due on it. It also keeps the start itself from
        // looking like a spawn, because `spawned` compares with this value.
        base.game.enemy_spawn_timer_num = frame_time;
        base.game.enemy_shoot_timer_num = frame_time;
        base.game.game_player = game::Player{};
        level_started = true;
    }

    void buy() {
        if (base.game.score_num >= game::amulet_price &&
            base.shop.amulet_num < game::max_amulet_hold) {
            // The price is taken at once, so a second press in the same frame is judged on what is
            // left. A score of one and a half prices buys one amulet from two presses.
            base.game.score_num -= game::amulet_price;
            ++base.shop.amulet_num;
            ++bought;
        }
    }

    void use_amulet() {
        // An amulet is used up only if it can add a hit point. With amulets in hand and hit points
        // at the maximum, neither branch applies and the press does nothing.
        if (base.shop.amulet_num > 0 && base.shop.hp_num < game::max_hp) {
            --base.shop.amulet_num;
            ++base.shop.hp_num;
        } else if (base.shop.amulet_num == 0) {
            // With no amulet the press costs a hit point. From 1 hit point this leaves 0 and
            // clears the active flag, after which `playing()` is false and a later Space in the
            // same frame fires nothing.
            --base.shop.hp_num;
        }
        // The last hit point spent on X ends the game there and then.
        if (base.shop.hp_num <= 0) base.game.game_active_flag = false;
    }

    // The key's action by the game's table; what it does is written out here,
    // one case per action, so that a new action cannot go unjudged.
    void press(platform::KeyCode key, game::Millis frame_time) {
        const std::optional<Action> action = game::action_of_key(key);
        if (!action) return;
        // Read afresh for each key, so a level key that follows another one in the same frame
        // finds a level running and is ignored.
        const bool on_level = base.game.current_level_num != 0;
        switch (*action) {
        case Action::level_1:
        case Action::level_2:
        case Action::level_3:
            if (!on_level) start_level(*game::level_of(*action), frame_time);
            break;
        case Action::turn_up:
        case Action::turn_down:
        case Action::turn_left:
        case Action::turn_right:
            if (on_level && playing()) {
                // The turn takes effect at once, so Right then Space in one frame fires to the
                // right, while Space then Right fires in the old direction.
                base.game.game_player.current_dir = game::action_row(*action).direction;
            }
            break;
        case Action::back:
            // An inactive game on a level is the game over state. The score and the three lists
            // are left as they are, so enemies can still be listed on level select until the next
            // start clears them.
            if (!base.game.game_active_flag && on_level) {
                base.game.current_level_num = 0;
                reset_shop();
                returned_to_select = true;
            }
            break;
        case Action::fire:
            if (playing()) {
                const game::Player& ship = base.game.game_player;
                fired.push_back(fired_from(ship, ship.current_dir));
            }
            break;
        case Action::shop:
            // The key toggles, so two presses in one frame cancel out. Keys between them are
            // judged with the shop open: B may buy there, while Space, X and the arrows do
            // nothing.
            if (base.game.game_active_flag) base.shop.shop_open = !base.shop.shop_open;
            break;
        case Action::buy:
            if (base.shop.shop_open) buy();
            break;
        case Action::use_amulet:
            if (playing()) use_amulet();
            break;
        // These cases are listed rather than left to a default, so that a compiler can warn when
        // an action is added without a case.
        case Action::quit:  // ends the loop after the frame; nothing of the state changes
        case Action::move_up:
        case Action::move_down:
        case Action::move_left:
        case Action::move_right: break;  // held keys: the update's move, judged there
        }
    }
};

// A bullet is 5 wide and 15 high, so these limits, edges included, keep it inside until its whole
// box has passed an edge. At y -15 it still counts as inside, at y -16 it does not.
bool inside_field(const game::PlayerBullet& b) {
    return b.x >= -5 && b.x <= game::SCREEN_W && b.y >= -15 && b.y <= game::SCREEN_H;
}

// The comparisons are strict, so boxes that share only an edge do not meet. For an enemy at x 100,
// a bullet at x 95 ends at 100 and misses; x 96 to 139 overlap.
bool bullet_meets(const game::PlayerBullet& b, int enemy_x, double enemy_y) {
    return b.x < enemy_x + 40 && b.x + 5 > enemy_x && b.y < enemy_y + 30 && b.y + 15 > enemy_y;
}

// Judges one frame in two stages: `walk` replays the keys on `before`, giving `base`, and the
// checks then put down to the update whatever differs between `base` and `after`. The members are
// initialised in declaration order, so `walk` must follow the three it is built from, and `base`
// must follow `walk`. Do not copy an object of this type: the `base` of the copy would still refer
// to the first object's walk.
struct Transition {
    const StateSnapshot& before;
    const StateSnapshot& after;
    GameState updated;
    const std::vector<platform::Event>& events;
    game::Millis frame_time;
    KeyWalk walk{before, events, frame_time};
    const StateSnapshot& base = walk.base;

    bool played() const { return updated == GameState::playing; }

    // A contact this frame: `handle_hit` timed a hit (the clock never runs
    // back, so a new hit has a new time).
    bool contact() const { return played() && after.game.hit_happened != before.game.hit_happened; }

    // A contact that leaves hit points empties all three lists at once.
    bool cleared() const { return contact() && after.game.game_active_flag; }

    double fall(game::EnemyType type) const {
        // A number that is not a level takes the speeds of level 1, so the lookup is made with a
        // real level number. With a base speed of 2 and a multiplier of 1.5, an enemy falls 3 per
        // frame.
        const int level =
            game::is_level(base.game.current_level_num) ? base.game.current_level_num : 1;
        return game::LEVELS(level).enemy_speed_base * game::enemy_type(type).speed_mult;
    }

    // A spawn is recognised by its timer, not by a longer list, because an enemy can be spawned
    // and gone again within one frame. The comparison is with `base`, so a level start does not
    // count.
    bool spawned() const {
        return played() && after.game.enemy_spawn_timer_num != base.game.enemy_spawn_timer_num;
    }

    // The state is settled by the keys before the update runs. A frame whose contact ends the game
    // must therefore still answer playing, and game over is expected from the next frame on.
    std::string check_state_flow() const {
        // The order of the tests decides where several hold: level 0 is level select whatever the
        // flags say, and an ended game comes before an open shop.
        const GameState expected = base.game.current_level_num == 0 ? GameState::level_select
                                   : !base.game.game_active_flag    ? GameState::game_over
                                   : base.shop.shop_open            ? GameState::shop_open
                                                                    : GameState::playing;
        if (updated != expected) {
            return say("rule 'keys choose the state': the frame updated ", game::state_name(updated),
                       ", but its keys leave ", game::state_name(expected));
        }
        // The level and the shop flag belong to the keys alone, so the update has to leave both as
        // it found them.
        if (after.game.current_level_num != base.game.current_level_num ||
            after.shop.shop_open != base.shop.shop_open) {
            return say("rule 'keys choose the state': level ", after.game.current_level_num,
                       ", shop_open ", after.shop.shop_open,
                       " after the frame, but its keys leave level ", base.game.current_level_num,
                       ", shop_open ", base.shop.shop_open);
        }
        return "";
    }

    std::string check_hit_points() const {
        // The expected values start from what the keys left, and a contact then takes one hit
        // point. With 2 left, the result must be 1 and an empty field; with 1 left, it must be 0
        // and an ended game, and the lists may keep their records.
        int hp = base.shop.hp_num;
        bool active = base.game.game_active_flag;
        if (contact()) {
            // The hit is timed by the clock, which may read later than the frame time but not
            // earlier, so a later time passes.
            if (after.game.hit_happened < frame_time) {
                return say("rule 'a hit is timed by the clock': hit_happened ",
                           after.game.hit_happened, " before the frame time ", frame_time);
            }
            if (hp >= 1) --hp;
            if (hp <= 0) active = false;
            if (active &&
                !(after.game.enemies_list.empty() && after.game.enemy_bullets_list.empty() &&
                  after.game.player_bullets_list.empty())) {
                return say("rule 'a hit that leaves hit points empties the field': ",
                           after.game.enemies_list.size(), " enemies, ",
                           after.game.enemy_bullets_list.size(), " enemy bullets and ",
                           after.game.player_bullets_list.size(), " player bullets after the hit");
            }
        } else if (after.game.hit_happened != before.game.hit_happened) {
            return say("rule 'only a hit sets hit_happened': it went from ",
                       before.game.hit_happened, " to ", after.game.hit_happened,
                       " on a frame without play");
        }
        // The comparison is exact, so two hit points lost to the update in one frame are a fault,
        // even if several things touched the ship.
        if (after.shop.amulet_num != base.shop.amulet_num || after.shop.hp_num != hp) {
            return say(
                "rule 'hit points and amulets change only by X, B, a hit, a level start or "
                "R': hp_num ",
                before.shop.hp_num, " -> ", after.shop.hp_num, ", amulet_num ",
                before.shop.amulet_num, " -> ", after.shop.amulet_num, ", but the keys",
                contact() ? " and the hit" : "", " leave hp_num ", hp, ", amulet_num ",
                base.shop.amulet_num);
        }
        if (after.game.game_active_flag != active) {
            return say("rule 'the game ends when the last hit point goes': game_active_flag ",
                       after.game.game_active_flag, " with hp_num ", after.shop.hp_num);
        }
        return "";
    }

    std::string check_player() const {
        // The ship as the keys left it. After a level start this is the default ship, so the jump
        // back to the starting place is not taken for a move.
        const game::Player& was = base.game.game_player;
        const game::Player& now = after.game.game_player;
        const int step = game::PLAYER_SPEED;
        if (played()) {
            // Each axis is judged alone, so a diagonal move may change both by a full step.
            if (std::abs(now.x - was.x) > step || std::abs(now.y - was.y) > step) {
                return say("rule 'the ship steps at most 7 per axis': ship jumped from (", was.x,
                           ", ", was.y, ") to (", now.x, ", ", now.y, ") in one frame of play");
            }
        } else if (now.x != was.x || now.y != was.y) {
            return say("rule 'the ship moves only in play': ship moved from (", was.x, ", ", was.y,
                       ") to (", now.x, ", ", now.y, ") on a frame without play (",
                       game::state_name(updated), ")");
        }
        // The turns are already in `was`, so a difference here comes from the update, which must
        // not turn the ship in any state.
        if (now.current_dir != was.current_dir) {
            return say("rule 'only arrow keys in play turn the ship': current_dir ",
                       game::direction_name(now.current_dir), ", but the keys leave ",
                       game::direction_name(was.current_dir));
        }
        return "";
    }

    std::string check_timers() const {
        // The comparison is with `base`, so a level started and paused by the shop key in one
        // frame passes with its new timers.
        if (!played()) {
            if (after.game.enemy_spawn_timer_num != base.game.enemy_spawn_timer_num ||
                after.game.enemy_shoot_timer_num != base.game.enemy_shoot_timer_num) {
                return say(
                    "rule 'the timers change only in play or at a level start': spawn timer ",
                    base.game.enemy_spawn_timer_num, " -> ", after.game.enemy_spawn_timer_num,
                    ", fire timer ", base.game.enemy_shoot_timer_num, " -> ",
                    after.game.enemy_shoot_timer_num);
            }
            return "";
        }
        // `check_state_flow` has run by now, so a played frame has a level number other than 0
        // here.
        const game::Millis interval = game::LEVELS(base.game.current_level_num).spawn_interval;
        const game::Millis since_spawn = frame_time - base.game.enemy_spawn_timer_num;
        if (after.game.enemy_spawn_timer_num != base.game.enemy_spawn_timer_num &&
            after.game.enemy_spawn_timer_num != frame_time) {
            return say("rule 'a spawn sets the spawn timer to the frame time': spawn timer ",
                       after.game.enemy_spawn_timer_num, " at frame time ", frame_time);
        }
        // The limit is strict and is checked from both sides. With an interval of 1000, a spawn
        // after 1000 ms is a fault, and so is no spawn after 1001 ms.
        if (spawned() && since_spawn <= interval) {
            return say("rule 'spawn interval': a spawn ", since_spawn,
                       " ms after the last, but level ", base.game.current_level_num,
                       " spawns only after more than ", interval, " ms");
        }
        if (!spawned() && since_spawn > interval) {
            return say("rule 'spawn interval': ", since_spawn, " ms since the last spawn on level ",
                       base.game.current_level_num, ", more than ", interval, ", and no spawn");
        }
        if (after.game.enemy_shoot_timer_num != base.game.enemy_shoot_timer_num &&
            after.game.enemy_shoot_timer_num != frame_time) {
            return say("rule 'a volley sets the fire timer to the frame time': fire timer ",
                       after.game.enemy_shoot_timer_num, " at frame time ", frame_time);
        }
        return "";
    }

    // Besides judging the enemies, this collects what later checks need: the scores of enemies
    // gone with their last hit point, the enemies that lost a hit point, at the place where they
    // were hit, and the number of new records.
    std::string check_enemies(std::vector<int>& kill_scores, std::vector<game::Enemy>& hit,
                              std::size_t& added) const {
        // Column and type identify an enemy. In play it either falls by its step, losing at most
        // one hit point, or is wholly untouched; outside play it must be unchanged. A loss of two
        // hit points makes the old record count as gone and the present one as new.
        auto survives = [&](const game::Enemy& old, const game::Enemy& now) {
            if (old.x != now.x || old.type != now.type) return false;
            if (!played()) return same(old.y, now.y) && old.hp == now.hp;
            const bool moved = same(now.y, old.y + fall(old.type));
            const bool still = same(now.y, old.y) && now.hp == old.hp;
            if (!moved && !still) return false;
            return !moved || now.hp == old.hp || now.hp == old.hp - 1;
        };
        std::size_t first_new = 0;
        std::vector<std::size_t> gone;
        std::vector<std::pair<std::size_t, std::size_t>> kept;
        if (std::string fault =
                match_in_order("enemies_list", base.game.enemies_list, after.game.enemies_list,
                               survives, first_new, gone, kept);
            !fault.empty()) {
            return say("rule 'enemies keep their order': ", fault);
        }
        added = after.game.enemies_list.size() - first_new;
        if (!played() && (added > 0 || !gone.empty())) {
            return say("rule 'the field stands still outside play': enemies_list changed on a "
                       "frame without play (", game::state_name(updated), "): ", gone.size(),
                       " gone, ", added, " added");
        }
        if (added > 1) {
            return say("rule 'one spawn at most': enemies_list grew by ", added, " in one frame");
        }
        for (std::size_t i = first_new; i < after.game.enemies_list.size(); ++i) {
            const game::Enemy& e = after.game.enemies_list[i];
            const double top = -game::ENEMY_H;
            // The first height is for a spawn that a contact earlier in the pass kept from moving,
            // the second for one that fell on its first frame.
            if (!same(e.y, top) && !same(e.y, top + fall(e.type))) {
                return say("rule 'a spawn lands at y -30 and falls once': new enemy ", i, " at y ",
                           e.y);
            }
            // A new enemy below the full health of its type was hit on the frame it appeared, so a
            // bullet has to account for it too.
            if (e.hp < game::enemy_type(e.type).health) hit.push_back(e);
        }
        // The reverse is allowed: a spawn without a new record can mean an enemy destroyed or
        // swept away on its first frame.
        if (added > 0 && !spawned()) {
            return say(
                "rule 'enemies come only by a spawn': a new enemy, but the spawn timer "
                "stayed at ",
                base.game.enemy_spawn_timer_num);
        }
        // Once a contact ends the pass, the enemies after the one that
        // touched the ship are neither moved nor hit; before it, every enemy
        // falls by its step.
        bool unmoved_seen = false;
        // `kept` is in list order, which is also the order of the pass, so one flag is enough to
        // find an enemy that moved behind one that did not.
        for (const auto& [j, i] : kept) {
            const game::Enemy& old = base.game.enemies_list[j];
            const game::Enemy& now = after.game.enemies_list[i];
            const bool still = played() && same(now.y, old.y);
            if (still && !contact()) {
                return say("rule 'enemies fall every frame of play': enemy ", i, " (",
                           game::enemy_type_name(old.type), ") stayed at y ", old.y,
                           " instead of falling by ", fall(old.type), " with no contact");
            }
            if (still) unmoved_seen = true;
            if (!still && unmoved_seen) {
                return say("rule 'a contact ends the enemy pass': enemy ", i,
                           " moved after an enemy that did not");
            }
            // The record after the frame is stored because its height includes this frame's fall,
            // and the bullets are compared at their moved places as well.
            if (now.hp < old.hp) hit.push_back(now);
        }
        // Gone without leaving the field: destroyed by a hit, which needs its
        // last hit point, or swept away with everything else after a contact.
        for (std::size_t j : gone) {
            const game::Enemy& e = base.game.enemies_list[j];
            // An enemy whose step takes it past the bottom leaves without a score. In a window 600
            // high, one at y 598 that falls 3 reaches 601 and is skipped here.
            if (e.y + fall(e.type) > game::SCREEN_H) continue;
            if (cleared()) {
                // After a sweep it cannot be told whether this enemy was destroyed before the
                // contact or removed by it, so its score is only a possible one. `check_score`
                // treats the list that way.
                if (e.hp == 1) kill_scores.push_back(game::enemy_type(e.type).score);
                continue;
            }
            // An enemy loses at most one hit point per frame, so one with 2 or more cannot have
            // been destroyed in this one.
            if (e.hp != 1) {
                return say("rule 'an enemy goes only below the window or at its last hit point': "
                           "enemy ", j, " (", game::enemy_type_name(e.type), ", hp ", e.hp,
                           ") vanished inside the field");
            }
            kill_scores.push_back(game::enemy_type(e.type).score);
            // The destroyed enemy is in no list any more, so the place where it was hit is rebuilt
            // from its old record and one fall.
            game::Enemy moved = e;
            moved.y += fall(e.type);
            moved.hp = 0;
            hit.push_back(moved);
        }
        return "";
    }

    // Every hit uses up the bullet that made it, and a bullet leaves the
    // field's inside only by a hit.
    std::string check_player_bullets(const std::vector<game::Enemy>& hit,
                                     std::size_t enemies_added) const {
        // Outside play the step is 0, so the same functions demand that the bullets stand still,
        // and a shot fired just before the shop opened stays at the muzzle.
        const int step = played() ? game::PLAYER_BULLET_SPEED : 0;
        auto moved = [step](game::PlayerBullet b) {
            b.x += b.dx * step;
            b.y += b.dy * step;
            return b;
        };
        auto survives = [&](const game::PlayerBullet& old, const game::PlayerBullet& now) {
            // Positions and steps must agree exactly after one move, so a bullet that skips a
            // frame or moves twice counts as gone, with a new record in its place.
            return old.dx == now.dx && old.dy == now.dy && moved(old) == now;
        };
        std::size_t first_new = 0;
        std::vector<std::size_t> gone;
        std::vector<std::pair<std::size_t, std::size_t>> kept;
        if (std::string fault =
                match_in_order("player_bullets_list", base.game.player_bullets_list,
                               after.game.player_bullets_list, survives, first_new, gone, kept);
            !fault.empty()) {
            return say("rule 'player bullets keep their order': ", fault);
        }
        if (!played() && !gone.empty()) {
            return say("rule 'the field stands still outside play': player_bullets_list lost ",
                       gone.size(), " records on a frame without play");
        }
        // The new records are the frame's shots, from the muzzle, in order;
        // the shots not among them went this frame.
        std::vector<game::PlayerBullet> vanished;
        // Vanished bullets are kept at the place they would have moved to, since that is where
        // they either met an enemy or left the field.
        for (std::size_t j : gone) vanished.push_back(moved(base.game.player_bullets_list[j]));
        std::size_t shot = 0;
        for (std::size_t i = first_new; i < after.game.player_bullets_list.size(); ++i) {
            const game::PlayerBullet& now = after.game.player_bullets_list[i];
            // Shots that do not match the next new record are taken as gone. With shots a, b, c
            // and only b listed, a is passed over here, b matches, and c is added by the loop
            // after this one.
            while (shot < walk.fired.size() && !(moved(walk.fired[shot]) == now)) {
                vanished.push_back(moved(walk.fired[shot++]));
            }
            if (shot == walk.fired.size()) {
                const game::Player& ship = base.game.game_player;
                return say("rule 'a shot starts at the muzzle of the ship's direction': new player "
                           "bullet ", i, " at (", now.x, ", ", now.y, ") stepping (", now.dx, ", ",
                           now.dy, "), but ", walk.fired.size(), " presses of Space from (",
                           ship.x, ", ", ship.y, ") facing ",
                           game::direction_name(ship.current_dir), " explain no such bullet");
            }
            ++shot;
        }
        while (shot < walk.fired.size()) vanished.push_back(moved(walk.fired[shot++]));
        // A sweep removes bullets without regard to hits, so nothing can be concluded from a
        // missing one.
        if (cleared()) return "";
        // Bullets wholly past an edge need no further reason to be gone. What remains has to be
        // explained by a hit.
        std::erase_if(vanished, [](const game::PlayerBullet& b) { return !inside_field(b); });
        std::vector<bool> used(vanished.size(), false);
        for (const game::Enemy& e : hit) {
            bool met = false;
            for (std::size_t k = 0; k < vanished.size() && !met; ++k) {
                // Each hit claims the first free bullet that overlaps the enemy, and `used` keeps
                // one bullet from explaining two hits.
                if (!used[k] && bullet_meets(vanished[k], e.x, e.y)) used[k] = met = true;
            }
            if (!met) {
                return say("rule 'a hit uses up its bullet': enemy at (", e.x, ", ", e.y, ") (",
                           game::enemy_type_name(e.type), ") lost a hit point, but no bullet "
                           "that met it went");
            }
        }
        // An enemy spawned this frame can be hit and destroyed in it, never
        // listed; its box is at the top, its x unknown.
        bool unseen_spawn = spawned() && enemies_added == 0;
        for (std::size_t k = 0; k < vanished.size(); ++k) {
            if (used[k]) continue;
            const game::PlayerBullet& b = vanished[k];
            // The band from -30 to 5 covers an enemy 30 high that starts at y -30, with room for
            // its first fall. The flag is cleared after one match, so such an enemy explains a
            // single bullet.
            if (unseen_spawn && b.y < 5 && b.y + 15 > -30) {
                unseen_spawn = false;
                continue;
            }
            return say("rule 'a bullet leaves the field only by a hit or its edge': player "
                       "bullet at (", b.x, ", ", b.y, ") went inside the field without a hit");
        }
        return "";
    }

    std::string check_enemy_bullets(std::size_t enemies_added) const {
        // Enemy bullets move straight down, so type and column must stay the same and the height
        // grows by the speed of the type, or by 0 outside play.
        auto survives = [&](const game::EnemyBullet& old, const game::EnemyBullet& now) {
            if (old.type != now.type || !same(old.x, now.x)) return false;
            const int step = played() ? game::enemy_type(old.type).bullet_speed : 0;
            return same(now.y, old.y + step);
        };
        std::size_t first_new = 0;
        std::vector<std::size_t> gone;
        std::vector<std::pair<std::size_t, std::size_t>> kept;
        if (std::string fault =
                match_in_order("enemy_bullets_list", base.game.enemy_bullets_list,
                               after.game.enemy_bullets_list, survives, first_new, gone, kept);
            !fault.empty()) {
            return say("rule 'enemy bullets keep their order': ", fault);
        }
        const std::size_t added = after.game.enemy_bullets_list.size() - first_new;
        if (!played() && (added > 0 || !gone.empty())) {
            return say("rule 'the field stands still outside play': enemy_bullets_list changed on "
                       "a frame without play");
        }
        if (!cleared()) {
            for (std::size_t j : gone) {
                const game::EnemyBullet& b = base.game.enemy_bullets_list[j];
                // In a window 600 high, a bullet at y 590 with speed 8 would reach 598 and must
                // still be listed. A contact that takes the last hit point is no excuse, because
                // it does not empty the lists.
                if (b.y + game::enemy_type(b.type).bullet_speed <= game::SCREEN_H) {
                    return say("rule 'an enemy bullet goes only below the window': enemy bullet ",
                               j, " at y ", b.y, " vanished");
                }
            }
        }
        if (added > 2) {
            return say("rule 'one volley at most': enemy_bullets_list grew by ", added,
                       "; a volley is at most 2");
        }
        for (std::size_t i = first_new; i < after.game.enemy_bullets_list.size(); ++i) {
            if (!game::enemy_type(after.game.enemy_bullets_list[i].type).can_shoot) {
                return say("rule 'only blue and white enemies shoot': enemy bullet ", i,
                           " of type ",
                           game::enemy_type_name(after.game.enemy_bullets_list[i].type),
                           ", which cannot shoot");
            }
        }
        // The new bullets have been counted and their types checked; where they come from depends
        // on which enemy was due to fire, so that is judged separately.
        return check_volley(first_new, enemies_added);
    }

    // One shared fire timer: the first enemy in list order whose type's
    // interval has passed fires, and only then.
    std::string check_volley(std::size_t first_new, std::size_t enemies_added) const {
        if (!played()) return "";
        const game::Millis since = frame_time - base.game.enemy_shoot_timer_num;
        // The candidates are taken at their heights before the fall, since a volley leaves from
        // there. A new enemy joins at the end, as in the game's list.
        std::vector<game::Enemy> candidates = base.game.enemies_list;
        if (enemies_added > 0) {
            game::Enemy spawn = after.game.enemies_list.back();
            // The listed spawn may already have fallen once, so its height is set back to the
            // starting one to match the other candidates.
            spawn.y = -game::ENEMY_H;
            candidates.push_back(spawn);
        }
        const game::Enemy* shooter = nullptr;
        for (const game::Enemy& e : candidates) {
            const auto& kind = game::enemy_type(e.type);
            // List order decides, not the longest wait. With 1600 ms passed, a first enemy that
            // needs 2000 is skipped and a second that needs 1500 is the shooter. The limit is
            // strict, so exactly 1500 ms is not enough.
            if (kind.can_shoot && since > static_cast<game::Millis>(kind.shoot_interval)) {
                shooter = &e;
                break;
            }
        }
        const bool volley = after.game.enemy_shoot_timer_num != base.game.enemy_shoot_timer_num;
        const bool new_shots = first_new < after.game.enemy_bullets_list.size();
        if (new_shots && !volley) {
            return say("rule 'fire interval': new enemy bullets, but the fire timer stayed at ",
                       base.game.enemy_shoot_timer_num);
        }
        // This lower limit needs no known shooter, so it also judges a volley whose enemy is no
        // longer listed.
        if (volley && since <= 1000) {
            return say("rule 'fire interval': a volley ", since,
                       " ms after the last, but no enemy fires within 1000 ms");
        }
        if (shooter != nullptr && !volley) {
            return say("rule 'fire interval': ", since, " ms since the last volley, past the ",
                       game::enemy_type(shooter->type).shoot_interval, " ms of the ",
                       game::enemy_type_name(shooter->type), " enemy at x ", shooter->x,
                       ", and no volley");
        }
        // Both cases can be right. A volley may leave no bullets if a contact swept them or they
        // passed the bottom at once, and its shooter may have been spawned and destroyed within
        // the frame. There is then nothing to compare.
        if (!new_shots || shooter == nullptr) return "";
        // The first shooter's muzzle: one shot at x + 18, or two at x + 13 and
        // x + 23, from its bottom edge, moved once.
        const auto& kind = game::enemy_type(shooter->type);
        std::vector<game::EnemyBullet> expected;
        const std::vector<double> offsets =
            kind.bullet_count == 2 ? std::vector<double>{13.0, 23.0} : std::vector<double>{18.0};
        for (double offset : offsets) {
            // An enemy at y 100, 30 high, with a bullet speed of 6 gives a first listed height of
            // 136.
            const double y = shooter->y + game::ENEMY_H + kind.bullet_speed;
            // A shot that passes the bottom on its first move is not listed, so it is not expected
            // either.
            if (y <= game::SCREEN_H) expected.push_back({shooter->x + offset, y, shooter->type});
        }
        const std::vector<game::EnemyBullet> got(
            after.game.enemy_bullets_list.begin() + static_cast<std::ptrdiff_t>(first_new),
            after.game.enemy_bullets_list.end());
        // The sizes are compared first because `std::equal` with one end reads as many elements
        // from `expected` as `got` has.
        const bool match = got.size() == expected.size() &&
                           std::equal(got.begin(), got.end(), expected.begin(),
                                      [](const game::EnemyBullet& a, const game::EnemyBullet& b) {
                                          return a.type == b.type && same(a.x, b.x) &&
                                                 same(a.y, b.y);
                                      });
        if (!match) {
            // Reading `got[0]` relies on the return above for a volley without new bullets.
            return say("rule 'a volley leaves the first enemy that may fire': ", got.size(),
                       " new enemy bullets, first at (", got[0].x, ", ", got[0].y, "), but the ",
                       game::enemy_type_name(shooter->type), " enemy at (", shooter->x, ", ",
                       shooter->y, ") fires ", expected.size(), " from its muzzle");
        }
        return "";
    }

    std::string check_score(const std::vector<int>& kill_scores) const {
        // Purchases and the reset at a level start are already in `base`, so the change left over
        // can come only from kills. If a purchase takes a score of 60 to 10 and a kill worth 20
        // follows, the frame ends at 30 and the change is 20.
        const int change = after.game.score_num - base.game.score_num;
        // An enemy can spawn and die on the same frame, never listed between.
        std::vector<int> unseen;
        if (spawned()) {
            for (const auto& kind : game::ENEMY_TYPES) {
                // An enemy loses at most one hit point in a frame, so only types that start with 1
                // can be spawned and destroyed in the same one.
                if (kind.health == 1) unseen.push_back(kind.score);
            }
        }
        // Unless a contact swept the field, every enemy gone with its last hit
        // point inside the field was destroyed, and scores.
        int sure = 0;
        if (!cleared()) {
            for (int score : kill_scores) sure += score;
        }
        const std::vector<int> maybe = cleared() ? kill_scores : std::vector<int>{};
        // The certain kills are subtracted first, and the rest must be explained by possible ones.
        // With a change of 50 and 30 certain, 20 is left, which passes if a spawn worth 20 could
        // have died unseen. Without a spawn or a sweep, only a remainder of 0 passes.
        if (reachable(change - sure, maybe, unseen)) return "";
        return say("rule 'the score moves only by kills and purchases': score went from ",
                   before.game.score_num, " to ", after.game.score_num, ", which no set of kills (",
                   kill_scores.size(), " enemies gone with 1 hp) and purchases (", walk.bought,
                   " made by ", count_keys(events, game::key_of(Action::buy)),
                   " presses of B) explains");
    }

    // The order of the checks matters. The state check settles whether the frame was played and on
    // which level; the hit point check proves that a sweep emptied the lists, which the later ones
    // take for granted; and the enemy check fills the three values that the score and bullet
    // checks read. The first fault ends the walk, so later checks do not report its consequences.
    std::string check() const {
        if (std::string fault = check_state_flow(); !fault.empty()) return fault;
        if (std::string fault = check_hit_points(); !fault.empty()) return fault;
        if (std::string fault = check_player(); !fault.empty()) return fault;
        if (std::string fault = check_timers(); !fault.empty()) return fault;
        std::vector<int> kill_scores;
        std::vector<game::Enemy> hit;
        std::size_t enemies_added = 0;
        // The second condition covers level select after a game over, where the old enemies are
        // still listed and must stay unchanged.
        if (base.game.current_level_num != 0 || !base.game.enemies_list.empty()) {
            if (std::string fault = check_enemies(kill_scores, hit, enemies_added); !fault.empty()) {
                return fault;
            }
        } else if (!after.game.enemies_list.empty()) {
            return "rule 'enemies only in a level': enemies listed although no level was being "
                   "played";
        }
        if (std::string fault = check_score(kill_scores); !fault.empty()) return fault;
        if (std::string fault = check_player_bullets(hit, enemies_added); !fault.empty()) {
            return fault;
        }
        return check_enemy_bullets(enemies_added);
    }
};

}  // namespace

std::string check_state(const game::Game& game, const game::ShopState& shop) {
    // The game's own rules come first, and the limits below are tried only on a state that keeps
    // them.
    if (const auto rule = game::broken_state_rule(game, shop)) return rule->what;
    // Beyond the rules of any state: where play from the start can take the
    // ship and the enemies.
    const game::Player& p = game.game_player;
    const int step = game::PLAYER_SPEED;
    // Every move is a whole step, so the remainder must stay that of the starting place. `mod`
    // keeps this true for a ship just past the left or top edge.
    if (mod(p.x, step) != REACH_X.grid || mod(p.y, step) != REACH_Y.grid) {
        return say("ship off its grid at (", p.x, ", ", p.y, "): x mod ", step, " is ",
                   mod(p.x, step), " (not ", REACH_X.grid, "), y mod ", step, " is ",
                   mod(p.y, step), " (not ", REACH_Y.grid, ")");
    }
    // The limits go one step past the last grid point inside, so a small negative position can be
    // right.
    if (p.x < REACH_X.lowest || p.x > REACH_X.highest || p.y < REACH_Y.lowest ||
        p.y > REACH_Y.highest) {
        return say("ship out of bounds at (", p.x, ", ", p.y, "): it reaches x ", REACH_X.lowest,
                   "..", REACH_X.highest, ", y ", REACH_Y.lowest, "..", REACH_Y.highest);
    }
    for (std::size_t i = 0; i < game.enemies_list.size(); ++i) {
        const game::Enemy& e = game.enemies_list[i];
        if (e.x < 0 || e.x > game::SCREEN_W - game::ENEMY_W) {
            return say("enemy ", i, " at x ", e.x, ", outside 0..760");
        }
    }
    return "";
}

std::string check_transition(const StateSnapshot& before, const game::Game& game,
                             const game::ShopState& shop, GameState updated,
                             const std::vector<platform::Event>& events, game::Millis frame_time) {
    // The snapshot is a local because `Transition` holds only references; it has to outlive the
    // call to `check` below.
    const StateSnapshot after = StateSnapshot::of(game, shop);
    return Transition{before, after, updated, events, frame_time}.check();
}

std::string InvariantChecker::check(const game::Game& game, GameState updated,
                                    const std::vector<platform::Event>& events,
                                    game::Millis frame_time) {
    // The first frame has none before it, so it is compared with a default game and shop. It is
    // therefore judged like the others, and a game that starts in another state shows up at once.
    if (!have_previous_) {
        previous_ = StateSnapshot::of(game::Game{}, game::ShopState{});
        have_previous_ = true;
    }
    std::string fault = check_state(game, game::shop_state);
    // The transition is judged only if the state by itself is sound, so the simpler message is the
    // one reported.
    if (fault.empty()) {
        fault = check_transition(previous_, game, game::shop_state, updated, events, frame_time);
    }
    // The snapshot is stored after a fault as well, so a caller that goes on has its next frame
    // compared with this one and not with an older one. The call has to be made once per frame for
    // the comparisons to hold.
    previous_ = StateSnapshot::of(game, game::shop_state);
    return fault;
}

}  // namespace support

#include "support/invariants.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "game/state_rules.hpp"

namespace support {

namespace keys = platform::keys;
using game::GameState;

namespace {

// Builds a message from any streamable pieces.
template <typename... Parts>
std::string say(const Parts&... parts) {
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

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

Reach reach(int start, int limit) {
    const int step = game::PLAYER_SPEED;
    const int grid = mod(start, step);
    const int first_inside = grid > 0 ? grid : step;  // the lowest grid point above 0
    const int last_inside = limit - 1 - mod(limit - 1 - start, step);  // the highest below limit
    return {grid, first_inside - step, last_inside + step};
}

const game::Player START_SHIP{};
const Reach REACH_X = reach(START_SHIP.x, game::SCREEN_W - game::PLAYER_W);
const Reach REACH_Y = reach(START_SHIP.y, game::SCREEN_H - game::PLAYER_H);

bool same(double a, double b) { return std::abs(a - b) < 1e-9; }

std::size_t count_keys(const std::vector<platform::Event>& events, platform::KeyCode key) {
    return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [key](const auto& e) {
        return e.kind == platform::Event::Kind::key_down && e.key == key;
    }));
}

// Matches `after` against `before` in order: each record of `after` is either
// a survivor of a later record of `before` than the previous survivor's, or
// new; new records come only at the end. `survives(old, now, index)` says
// whether `now` can be `old` one frame on. The unmatched records of `before`
// (gone this frame) are returned through `gone`.
template <typename Record, typename Survives>
std::string match_in_order(const char* list_name, const std::vector<Record>& before,
                           const std::vector<Record>& after, Survives survives,
                           std::size_t& first_new, std::vector<std::size_t>& gone) {
    std::size_t next_old = 0;
    first_new = after.size();
    gone.clear();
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
        if (first_new != after.size()) {
            return say(list_name, " out of creation order: record ", i,
                       " is a survivor from the frame before, but comes after new record ",
                       first_new);
        }
        for (std::size_t j = next_old; j < found; ++j) gone.push_back(j);
        next_old = found + 1;
    }
    for (std::size_t j = next_old; j < before.size(); ++j) gone.push_back(j);
    return "";
}

// Whether `target` is a sum of some of `values` (each used at most once), with
// at most one more term taken from `extra`.
bool reachable(int target, const std::vector<int>& values, const std::vector<int>& extra) {
    if (target < 0) return false;
    std::vector<bool> sums(static_cast<std::size_t>(target) + 1, false);
    sums[0] = true;
    for (int v : values) {
        for (int s = target; s >= v; --s) {
            if (sums[static_cast<std::size_t>(s - v)]) sums[static_cast<std::size_t>(s)] = true;
        }
    }
    if (sums[static_cast<std::size_t>(target)]) return true;
    for (int e : extra) {
        if (e <= target && sums[static_cast<std::size_t>(target - e)]) return true;
    }
    return false;
}

struct Transition {
    const StateSnapshot& before;
    const StateSnapshot& after;
    GameState updated;
    const std::vector<platform::Event>& events;

    bool played() const { return updated == GameState::playing; }

    // A contact that leaves hit points empties all three lists at once.
    bool cleared() const {
        return played() && after.enemies.empty() && after.player_bullets.empty() &&
               after.enemy_bullets.empty();
    }

    // The level whose speeds moved the field: the one played before the frame,
    // or the one chosen on it.
    int level() const {
        if (game::is_level(before.level)) return before.level;
        return game::is_level(after.level) ? after.level : 1;
    }

    double fall(game::EnemyType type) const {
        return game::LEVELS(level()).enemy_speed_base * game::enemy_type(type).speed_mult;
    }

    std::string check_player() const {
        const game::Player& was = before.player;
        const game::Player& now = after.player;
        const int step = game::PLAYER_SPEED;
        if (played()) {
            if (std::abs(now.x - was.x) > step || std::abs(now.y - was.y) > step) {
                return say("ship jumped from (", was.x, ", ", was.y, ") to (", now.x, ", ", now.y,
                           ") in one frame of play");
            }
        } else if (now.x != was.x || now.y != was.y) {
            return say("ship moved from (", was.x, ", ", was.y, ") to (", now.x, ", ", now.y,
                       ") on a frame without play (", game::state_name(updated), ")");
        }
        return "";
    }

    std::string check_enemies(std::vector<int>& kill_scores) const {
        bool unmoved_seen = false;
        std::string order_fault;
        auto survives = [&](const game::Enemy& old, const game::Enemy& now) {
            if (old.x != now.x || old.type != now.type) return false;
            if (!played()) return same(old.y, now.y) && old.hp == now.hp;
            const bool moved = same(now.y, old.y + fall(old.type));
            const bool still = same(now.y, old.y) && now.hp == old.hp;
            if (!moved && !still) return false;
            if (moved && now.hp != old.hp && now.hp != old.hp - 1) return false;
            if (moved && unmoved_seen) return false;
            if (still) unmoved_seen = true;
            return true;
        };
        std::size_t first_new = 0;
        std::vector<std::size_t> gone;
        if (std::string fault = match_in_order("enemies_list", before.enemies, after.enemies,
                                               survives, first_new, gone);
            !fault.empty()) {
            return fault;
        }
        const std::size_t added = after.enemies.size() - first_new;
        if (!played() && (added > 0 || !gone.empty())) {
            return say("enemies_list changed on a frame without play (", game::state_name(updated),
                       "): ", gone.size(), " gone, ", added, " added");
        }
        if (added > 1) return say("enemies_list grew by ", added, " in one frame; one spawn at most");
        for (std::size_t i = first_new; i < after.enemies.size(); ++i) {
            const game::Enemy& e = after.enemies[i];
            const double top = -game::ENEMY_H;
            if (!same(e.y, top) && !same(e.y, top + fall(e.type))) {
                return say("new enemy ", i, " at y ", e.y, ", not where a spawn lands");
            }
        }
        // Gone without leaving the field: destroyed by a hit, which needs its
        // last hit point, or swept away with everything else after a contact.
        for (std::size_t j : gone) {
            const game::Enemy& e = before.enemies[j];
            if (e.y + fall(e.type) > game::SCREEN_H) continue;
            if (e.hp == 1) {
                kill_scores.push_back(game::enemy_type(e.type).score);
            } else if (!cleared()) {
                return say("enemy ", j, " (", game::enemy_type_name(e.type), ", hp ", e.hp,
                           ") vanished inside the field");
            }
        }
        return "";
    }

    std::string check_player_bullets() const {
        auto survives = [&](const game::PlayerBullet& old, const game::PlayerBullet& now) {
            if (old.dx != now.dx || old.dy != now.dy) return false;
            const int step = played() ? game::PLAYER_BULLET_SPEED : 0;
            return now.x == old.x + old.dx * step && now.y == old.y + old.dy * step;
        };
        std::size_t first_new = 0;
        std::vector<std::size_t> gone;
        if (std::string fault = match_in_order("player_bullets_list", before.player_bullets,
                                               after.player_bullets, survives, first_new, gone);
            !fault.empty()) {
            return fault;
        }
        const std::size_t added = after.player_bullets.size() - first_new;
        const std::size_t fired = count_keys(events, keys::SPACE);
        if (added > fired) {
            return say("player_bullets_list gained ", added, " records from ", fired,
                       " presses of Space");
        }
        if (!played() && !gone.empty()) {
            return say("player_bullets_list lost ", gone.size(), " records on a frame without play");
        }
        return "";
    }

    std::string check_enemy_bullets() const {
        auto survives = [&](const game::EnemyBullet& old, const game::EnemyBullet& now) {
            if (old.type != now.type || !same(old.x, now.x)) return false;
            const int step = played() ? game::enemy_type(old.type).bullet_speed : 0;
            return same(now.y, old.y + step);
        };
        std::size_t first_new = 0;
        std::vector<std::size_t> gone;
        if (std::string fault = match_in_order("enemy_bullets_list", before.enemy_bullets,
                                               after.enemy_bullets, survives, first_new, gone);
            !fault.empty()) {
            return fault;
        }
        const std::size_t added = after.enemy_bullets.size() - first_new;
        if (!played() && (added > 0 || !gone.empty())) {
            return say("enemy_bullets_list changed on a frame without play");
        }
        if (added > 2) return say("enemy_bullets_list grew by ", added, "; one volley is at most 2");
        for (std::size_t i = first_new; i < after.enemy_bullets.size(); ++i) {
            if (!game::enemy_type(after.enemy_bullets[i].type).can_shoot) {
                return say("enemy bullet ", i, " of type ",
                           game::enemy_type_name(after.enemy_bullets[i].type),
                           ", which cannot shoot");
            }
        }
        return "";
    }

    std::string check_score(const std::vector<int>& kill_scores) const {
        const int change = after.score - before.score;
        const int presses = static_cast<int>(count_keys(events, keys::B));
        int fewest = 0;
        int most = presses;
        // R empties the amulets; otherwise each amulet gained was bought, and
        // each one lost went to an X.
        if (count_keys(events, keys::R) == 0) {
            const int gained = after.amulets - before.amulets;
            const int uses = static_cast<int>(count_keys(events, keys::X));
            fewest = std::max(fewest, gained);
            most = std::min(most, gained + uses);
        }
        // An enemy can spawn and die on the same frame, never listed between.
        std::vector<int> unseen;
        if (played()) {
            for (const auto& kind : game::ENEMY_TYPES) {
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
        for (int bought = fewest; bought <= most; ++bought) {
            if (reachable(change + bought * game::amulet_price - sure, maybe, unseen)) return "";
        }
        return say("score went from ", before.score, " to ", after.score,
                   ", which no set of kills (", kill_scores.size(),
                   " enemies gone with 1 hp) and purchases (", presses, " presses of B) explains");
    }

    std::string check() const {
        if (std::string fault = check_player(); !fault.empty()) return fault;
        std::vector<int> kill_scores;
        if (before.level != 0 || !before.enemies.empty()) {
            if (std::string fault = check_enemies(kill_scores); !fault.empty()) return fault;
        } else if (!after.enemies.empty()) {
            return "enemies listed although no level was being played";
        }
        if (std::string fault = check_player_bullets(); !fault.empty()) return fault;
        if (std::string fault = check_enemy_bullets(); !fault.empty()) return fault;
        return check_score(kill_scores);
    }
};

bool has_level_key(const std::vector<platform::Event>& events) {
    return count_keys(events, keys::NUM_1) + count_keys(events, keys::NUM_2) +
               count_keys(events, keys::NUM_3) >
           0;
}

}  // namespace

StateSnapshot StateSnapshot::of(const game::Game& game, const game::ShopState& shop) {
    return {game.enemies_list,  game.player_bullets_list, game.enemy_bullets_list,
            game.game_player,   game.score_num,           shop.amulet_num,
            game.current_level_num, game.game_active_flag};
}

std::string check_state(const game::Game& game, const game::ShopState& shop) {
    if (const auto rule = game::broken_state_rule(game, shop)) return rule->what;
    // Beyond the rules of any state: where play from the start can take the
    // ship and the enemies.
    const game::Player& p = game.game_player;
    const int step = game::PLAYER_SPEED;
    if (mod(p.x, step) != REACH_X.grid || mod(p.y, step) != REACH_Y.grid) {
        return say("ship off its grid at (", p.x, ", ", p.y, "): x mod ", step, " is ",
                   mod(p.x, step), " (not ", REACH_X.grid, "), y mod ", step, " is ",
                   mod(p.y, step), " (not ", REACH_Y.grid, ")");
    }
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
                             const std::vector<platform::Event>& events) {
    const StateSnapshot after = StateSnapshot::of(game, shop);
    std::string fault = Transition{before, after, updated, events}.check();
    if (fault.empty() || !has_level_key(events)) return fault;
    // A level start empties the lists, zeroes the score and the amulets and
    // puts the ship back at its start: judge the frame from there instead.
    const StateSnapshot fresh = StateSnapshot::of(game::Game{}, game::ShopState{});
    StateSnapshot started = fresh;
    started.level = game.current_level_num != 0 ? game.current_level_num : before.level;
    if (started.level == 0) started.level = 1;
    started.active = true;
    if (Transition{started, after, updated, events}.check().empty()) return "";
    return fault;
}

std::string InvariantChecker::check(const game::Game& game, GameState updated,
                                    const std::vector<platform::Event>& events) {
    if (!have_previous_) {
        previous_ = StateSnapshot::of(game::Game{}, game::ShopState{});
        have_previous_ = true;
    }
    std::string fault = check_state(game, game::shop_state);
    if (fault.empty()) fault = check_transition(previous_, game, game::shop_state, updated, events);
    previous_ = StateSnapshot::of(game, game::shop_state);
    return fault;
}

}  // namespace support

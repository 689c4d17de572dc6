// SPDX-License-Identifier: MIT
#include "game/state_rules.hpp"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <type_traits>

#include "game/state_fields.hpp"

namespace game {

namespace {

// Finds the first rule that a game and its shop state break, and returns the field's path with a
// message, or nothing when the rules hold. broken_state_rule goes in stages: the ship's fixed
// values, then enum values, then ranges through visit_state and RangeCheck, and last the relations
// between fields. Later stages lean on earlier ones, so their order matters. The states are only
// read, and messages are built by streaming the parts given to broken.
template <typename... Parts>
BrokenRule broken(std::string field, const Parts&... parts) {
    std::ostringstream what;
    (what << ... << parts);
    return {std::move(field), what.str()};
}

// "1, 2 or 3": the levels of LEVEL_TABLE, for a message.
std::string level_numbers() {
    std::string numbers = "1";
    for (int level = 2; level <= LEVEL_COUNT; ++level) {
        numbers += (level == LEVEL_COUNT ? " or " : ", ") + std::to_string(level);
    }
    return numbers;
}

// Gives "enemies_list[2]" for index 2, the same form RangeCheck builds for list entries.
std::string indexed(const char* list, std::size_t index) {
    return std::string(list) + "[" + std::to_string(index) + "]";
}

// An enum object can hold a number that none of its names has, so the value is looked up in the
// list.
bool known_type(EnemyType type) {
    return std::find(ALL_ENEMY_TYPES.begin(), ALL_ENEMY_TYPES.end(), type) != ALL_ENEMY_TYPES.end();
}

bool known_direction(Direction dir) {
    return std::find(ALL_DIRECTIONS.begin(), ALL_DIRECTIONS.end(), dir) != ALL_DIRECTIONS.end();
}

// The first field outside its range in the game's list of fields, named by
// its path as the set-up and the trace name it.
class RangeCheck {
public:
    // found is kept by reference and handed on to nested checks, so a finding deep in a record is
    // seen by the outer walk; it must outlive them all.
    RangeCheck(std::string path, std::optional<BrokenRule>& found)
        : path_(std::move(path)), found_(found) {}

    // The member's type picks the test at compile time. Truth values and enums match no branch and
    // pass unchecked, which is why broken_state_rule tests directions and enemy types itself.
    template <typename T>
    void operator()(const FieldInfo& info, const T& member) const {
        // The visitors cannot be stopped early, so once a rule is found the remaining calls return
        // here and the first finding stands. Derived fields carry the unused range 0..0, which a
        // ship width of 50 would fail.
        if (found_ || info.setting == Setting::derived) return;
        const std::string at =
            path_.empty() ? std::string(info.name) : path_ + "." + std::string(info.name);
        if constexpr (std::is_same_v<T, int> || std::is_same_v<T, double>) {
            if (member < info.low || member > info.high) out_of_range(at, info, member);
        } else if constexpr (std::is_same_v<T, Millis>) {
            // Millis has no negative values, so only the upper bound needs a test.
            if (member > static_cast<Millis>(info.high)) out_of_range(at, info, member);
        } else if constexpr (std::is_same_v<T, std::string>) {
            // Texts must be handled before the list branch, since a std::string also has begin and
            // end.
            if (member.size() > static_cast<std::size_t>(info.high)) {
                found_ =
                    broken(at, info.name, " of ", member.size(), " bytes, longer than ", info.high);
            }
        } else if constexpr (requires {
                                 member.begin();
                                 member.end();
                             }) {
            for (std::size_t i = 0; i < member.size() && !found_; ++i) {
                // The index joins the path, so a bad x in the third enemy is reported as
                // "enemies_list[2].x".
                visit_fields(member[i], RangeCheck(at + "[" + std::to_string(i) + "]", found_));
            }
        } else if constexpr (std::is_class_v<T>) {
            visit_fields(member, RangeCheck(at, found_));
        }
    }

private:
    template <typename T>
    void out_of_range(const std::string& at, const FieldInfo& info, const T& value) const {
        // A const method may assign here because found_ is a reference, and constness does not
        // reach what it refers to.
        found_ = broken(at, info.name, " ", value, " outside ", info.low, "..", info.high);
    }

    std::string path_;
    std::optional<BrokenRule>& found_;
};

}  // namespace

std::optional<BrokenRule> broken_state_rule(const Game& game, const ShopState& shop) {
    const Player& p = game.game_player;
    // The range walk skips these derived fields, so they are compared with their constants here.
    if (p.w != PLAYER_W || p.h != PLAYER_H || p.speed != PLAYER_SPEED) {
        return broken("player", "ship size or speed changed: w ", p.w, ", h ", p.h, ", speed ",
                      p.speed);
    }
    // DIR_DELTA and direction_name use the direction as an array index, so a value past the last
    // would read outside their tables.
    if (!known_direction(p.current_dir)) {
        return broken("player.current_dir", "current_dir holds no direction (",
                      static_cast<int>(p.current_dir), ")");
    }
    // Types come before the ranges: full_health gives 0 for an unknown type, making the health
    // range 1..0, and the message would then blame hp instead of the type.
    for (std::size_t i = 0; i < game.enemies_list.size(); ++i) {
        if (!known_type(game.enemies_list[i].type)) {
            return broken(indexed("enemies_list", i) + ".type", "enemy ", i, " of no known type");
        }
    }
    for (std::size_t i = 0; i < game.enemy_bullets_list.size(); ++i) {
        if (!known_type(game.enemy_bullets_list[i].type)) {
            return broken(indexed("enemy_bullets_list", i) + ".type", "enemy bullet ", i,
                          " of no known type");
        }
    }
    // Every number and text within its range: levels 0 to LEVEL_COUNT, amulets and hit
    // points 0 to 10, an enemy's health from 1 (at 0 it is already gone) to
    // its kind's full health, places and times inside the game's bounds.
    std::optional<BrokenRule> out_of_range;
    visit_state(game, shop, RangeCheck("", out_of_range));
    if (out_of_range) return out_of_range;
    // The range check lets level 0 through, as level select uses it, but play needs a level that
    // has a record.
    if (game.game_active_flag && !is_level(game.current_level_num)) {
        return broken("game_active_flag", "game_active_flag set on level ", game.current_level_num,
                      ", but the game can be active only on level ", level_numbers());
    }
    if (shop.shop_open && !game.game_active_flag) {
        return broken("shop.shop_open",
                      "shop_open set, but the shop can be open only while the game is active");
    }
    // The last hit point, taken by a hit or spent on X, ends the game at once,
    // so play never runs on 0.
    if (game.game_active_flag && shop.hp_num < 1) {
        return broken("shop.hp_num", "hp_num ", shop.hp_num,
                      " during play, but an active game needs at least 1 hit point");
    }
    for (std::size_t i = 0; i < game.player_bullets_list.size(); ++i) {
        const PlayerBullet& b = game.player_bullets_list[i];
        // The range check has already held each component to -1..1, so a sum of 1 leaves just the
        // four fire directions: (0, 0) gives 0 and (1, -1) gives 2.
        if (std::abs(b.dx) + std::abs(b.dy) != 1) {
            return broken(indexed("player_bullets_list", i), "player bullet ", i, " with step (",
                          b.dx, ", ", b.dy, "), but the step needs exactly one non-zero component");
        }
    }
    return std::nullopt;
}

}  // namespace game

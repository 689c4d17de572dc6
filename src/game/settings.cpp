// SPDX-License-Identifier: MIT
#include "game/settings.hpp"

namespace game {

namespace {

// `action_row` finds a row by its place, and `action_of_key` by its key. The
// last action is named here, so that every action up to it has its row
// (nothing in the language counts an enum's values): a new last action is
// named here too, and its row fails this until it is.
constexpr bool rows_in_action_order() {
    for (std::size_t i = 0; i < ACTIONS.size(); ++i) {
        if (ACTIONS[i].action != static_cast<Action>(i)) return false;
    }
    return ACTIONS.back().action == Action::level_3;
}
static_assert(rows_in_action_order(),
              "ACTIONS lists every action once, in the order of Action, ending with the last "
              "action named in rows_in_action_order");

constexpr bool keys_distinct() {
    for (std::size_t i = 0; i < ACTIONS.size(); ++i) {
        for (std::size_t j = i + 1; j < ACTIONS.size(); ++j) {
            if (ACTIONS[i].key == ACTIONS[j].key) return false;
        }
    }
    return true;
}
static_assert(keys_distinct(), "one key stands for one action");

}  // namespace

platform::PadMapping pad_mapping() {
    platform::PadMapping mapping;
    for (const ActionRow& row : ACTIONS) {
        const auto dir = static_cast<std::size_t>(row.direction);
        switch (row.kind) {
        case ActionKind::move: mapping.holds[dir] = row.key; break;
        case ActionKind::turn: mapping.aims[dir] = row.key; break;
        case ActionKind::press: break;
        }
        for (platform::PadButton button : row.buttons) mapping.presses.push_back({button, row.key});
        if (row.extra == PadExtra::right_trigger) mapping.trigger = row.key;
        if (row.extra == PadExtra::back_and_start) mapping.chord = row.key;
    }
    return mapping;
}

std::optional<Direction> direction_from_name(std::string_view name) {
    for (Direction dir : ALL_DIRECTIONS) {
        if (direction_name(dir) == name) return dir;
    }
    return std::nullopt;
}

std::optional<EnemyType> enemy_type_from_name(std::string_view name) {
    for (EnemyType type : ALL_ENEMY_TYPES) {
        if (enemy_type_name(type) == name) return type;
    }
    return std::nullopt;
}

}  // namespace game

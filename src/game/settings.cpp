// SPDX-License-Identifier: MIT
#include "game/settings.hpp"

namespace game {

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

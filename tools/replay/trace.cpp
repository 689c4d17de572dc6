// SPDX-License-Identifier: MIT
#include "replay/trace.hpp"

#include <nlohmann/json.hpp>

#include "game/state_fields.hpp"

namespace replay {

namespace {

// Insertion order is kept so that every line reads in the same order: frame
// facts first, then the state's fields in the order of the game's list of
// them (state_fields.hpp): the loop's values, the shop, the lists.
using ordered = nlohmann::ordered_json;

ordered value_json(game::Direction dir) { return std::string(game::direction_name(dir)); }
ordered value_json(game::EnemyType type) { return std::string(game::enemy_type_name(type)); }
template <typename T>
ordered value_json(const T& value);

// Writes every field it is shown, in order, into one JSON object.
struct FieldWriter {
    ordered& object;
    template <typename T>
    void operator()(const game::FieldInfo& info, const T& member) const {
        object[std::string(info.name)] = value_json(member);
    }
};

template <typename T>
ordered value_json(const T& value) {
    if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
        return value;
    } else if constexpr (requires { value.begin(); value.end(); }) {
        ordered list = ordered::array();
        for (const auto& record : value) list.push_back(value_json(record));
        return list;
    } else {
        ordered record = ordered::object();
        game::visit_fields(value, FieldWriter{record});
        return record;
    }
}

}  // namespace

std::string trace_line(std::size_t frame, game::Millis t, game::GameState state,
                       const game::Game& game, const game::ShopState& shop) {
    ordered line;
    line["frame"] = frame;
    line["t"] = t;
    line["state"] = std::string(game::state_name(state));
    game::visit_state(game, shop, FieldWriter{line});
    // Doubles come out in nlohmann's shortest round-trip form (50.0, 12.5).
    return line.dump();
}

}  // namespace replay

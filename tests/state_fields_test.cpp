// SPDX-License-Identifier: MIT
// The game's list of the state's fields against what the replay tool does
// with it: every field a set-up can give comes back in the trace with the
// value given, and a trace that parts from the expected one is named by its
// frame and field.
#include <gtest/gtest.h>

#include <stdio.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/state_fields.hpp"
#include "replay/scenario.hpp"
#include "replay/trace.hpp"
#include "support/private_dir.hpp"

namespace {

using json = nlohmann::json;

// Every field given, none at its start-up value, and the state's rules kept.
const char* const FULL_SETUP = R"({"setup": {
  "running": false, "current_level_num": 2, "game_active_flag": true, "score_num": 1234,
  "enemy_spawn_timer_num": 5000, "enemy_shoot_timer_num": 6000, "hit_happened": 700,
  "player": {"x": -40, "y": 90000, "current_dir": "left"},
  "shop": {"amulet_num": 7, "hp_num": 4, "shop_open": true, "tip_text": "Max Amulets Held!",
           "tip_show_time": 800},
  "player_bullets_list": [{"x": 1, "y": 2, "dx": 0, "dy": -1}],
  "enemy_bullets_list": [{"x": 1.5, "y": -2.25, "type": "white"}],
  "enemies_list": [{"x": 3, "y": 4.5, "type": "blue", "hp": 1}]
}, "frames": [{}]})";

// "/player/x", "/enemies_list/0/hp": each field a set-up can give, found by
// walking the game's list of fields over a state with one record in each list.
class SettablePaths {
public:
    // Nested visitors are built with the same vector reference, so paths from every depth land in
    // one list. The prefix carries no trailing slash and is empty at the root.
    SettablePaths(std::vector<std::string>& paths, std::string at)
        : paths_(paths), at_(std::move(at)) {}

    template <typename T>
    void operator()(const game::FieldInfo& info, const T& member) const {
        // Returning here also drops everything below a derived field, since the walk never
        // descends into it.
        if (info.setting == game::Setting::derived) return;
        const std::string here = at_ + "/" + std::string(info.name);
        // A list is recognised by having begin and end. A string has them too, so it is excluded
        // here and again in the class branch; otherwise its characters would be walked like
        // records instead of the text counting as one field.
        if constexpr (requires {
                          member.begin();
                          member.end();
                      } &&
                      !std::is_same_v<T, std::string>) {
            // The index becomes a path segment, as JSON pointers expect for arrays. An empty list
            // adds no path at all.
            for (std::size_t i = 0; i < member.size(); ++i) {
                game::visit_fields(member[i],
                                   SettablePaths(paths_, here + "/" + std::to_string(i)));
            }
        } else if constexpr (std::is_class_v<T> && !std::is_same_v<T, std::string>) {
            game::visit_fields(member, SettablePaths(paths_, here));
        } else {
            paths_.push_back(here);
        }
    }

private:
    std::vector<std::string>& paths_;
    std::string at_;
};

// Only the shape of this state matters, not its values: without the three pushed records, the
// fields inside bullets and enemies would go unlisted and the round trip would skip them.
std::vector<std::string> settable_paths() {
    game::Game game;
    game.player_bullets_list.push_back({0, 0, 0, -1});
    game.enemy_bullets_list.push_back({0, 0, game::EnemyType::red});
    game.enemies_list.push_back({0, 0, game::EnemyType::red, 1});
    game::ShopState shop;
    std::vector<std::string> paths;
    game::visit_state(game, shop, SettablePaths(paths, ""));
    return paths;
}

TEST(StateFields, EverySettableFieldComesBackInTheTrace) {
    const replay::Scenario scenario = replay::parse_scenario(FULL_SETUP);
    const replay::StartState& start = scenario.start;
    const json trace = json::parse(
        replay::trace_line(0, 0, game::current_state(start.game), start.game, start.shop));
    const json setup = json::parse(FULL_SETUP)["setup"];
    const std::vector<std::string> paths = settable_paths();
    // Guards against a walk that finds too little: with an empty list the loop below would pass
    // without comparing anything.
    ASSERT_GT(paths.size(), 20u);
    for (const std::string& path : paths) {
        const json::json_pointer pointer(path);
        // Both lookups are checked before indexing, and the first missing path ends the test. A
        // new settable field therefore has to be added to FULL_SETUP as well.
        ASSERT_TRUE(setup.contains(pointer)) << path << " is not given by the round trip's set-up";
        ASSERT_TRUE(trace.contains(pointer)) << path << " is not written to the trace";
        // JSON numbers compare by value, so a coordinate given as 3 still matches one written as
        // 3.0.
        EXPECT_EQ(trace[pointer], setup[pointer]) << path;
    }
}

// Returns the tool's standard output followed by its exit code, so one string comparison covers
// both. A silent run that succeeds gives just "exit 0".
std::string trace_diff(const support::PrivateDir& dir, const std::string& expected,
                       const std::string& actual) {
    const auto write = [&](const char* name, const std::string& text) {
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the command starts. Opening also truncates, which lets successive cases reuse the same
        // two file names.
        std::ofstream(dir.path() / name) << text;
        return (dir.path() / name).string();
    };
    const std::string command = std::string(BRELVANE_TRACE_DIFF) + " '" +
                                write("expected", expected) + "' '" + write("actual", actual) + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string said;
    // Reading to the end before pclose lets the tool finish its output. The int keeps EOF distinct
    // from every byte value.
    for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) said += static_cast<char>(c);
    // pclose gives a wait status rather than the exit code, hence WEXITSTATUS below.
    const int status = ::pclose(pipe);
    return said + "exit " + std::to_string(WEXITSTATUS(status));
}

TEST(TraceDiff, NamesTheFrameAndTheFieldWhereTracesPart) {
    const support::PrivateDir dir("trace_diff-");
    // The line carries its own newline, so first + first in the last case is a trace of exactly
    // two lines.
    const std::string first = R"({"frame":1,"t":16,"shop":{"hp_num":1},"enemies_list":[]})"
                              "\n";
    const struct {
        const char* name;
        std::string actual;
        std::string said;
    } cases[] = {
        {"same", first, "exit 0"},
        {"field",
         R"({"frame":1,"t":16,"shop":{"hp_num":0},"enemies_list":[]})"
         "\n",
         "frame 1 (line 1): shop.hp_num is 0, expected 1\nexit 1"},
        {"record",
         R"({"frame":1,"t":16,"shop":{"hp_num":1},"enemies_list":[{"x":3}]})"
         "\n",
         "frame 1 (line 1): enemies_list has 1 records, expected 0\nexit 1"},
        {"missing",
         R"({"frame":1,"t":16,"enemies_list":[]})"
         "\n",
         "frame 1 (line 1): shop is missing\nexit 1"},
        {"longer", first + first, "the trace has 2 lines, expected 1\nexit 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(trace_diff(dir, first, c.actual), c.said) << c.name;
}

}  // namespace

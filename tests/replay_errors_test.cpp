// Every kind of bad input to brelvane-replay, end to end: the binary must
// refuse it with exit status 2, one line "brelvane-replay: FILE: where: what"
// on standard error and nothing on standard output. Faults inside the
// scenario text are also checked against `replay::parse_scenario` directly,
// which must throw `ScenarioError` with the same `where`.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "replay/scenario.hpp"

namespace {

namespace fs = std::filesystem;

// Placeholders in a case: the case's own folder, and its scenario file.
constexpr std::string_view DIR = "@DIR@";
constexpr std::string_view SCENARIO = "@SCENARIO@";

enum class Fault { text, outside };  // in the scenario text, or around it

struct BadInput {
    const char* name;
    // Contents of @SCENARIO@; nullptr writes no file at all.
    const char* scenario;
    std::vector<std::string> args;  // the whole command line after the program name
    const char* file;               // FILE of the message
    const char* where;
    const char* what;  // a part of the message's reason
    Fault fault;
};

const std::vector<std::string> PLAIN{std::string(SCENARIO)};
constexpr const char* ONE_FRAME = R"({"frames": [{}]})";

const BadInput CASES[] = {
    {"MissingFile", nullptr, PLAIN, "@SCENARIO@", "file", "cannot read", Fault::outside},
    {"FolderAsFile", nullptr, {"@DIR@"}, "@DIR@", "file", "cannot read", Fault::outside},
    {"EmptyText", "", PLAIN, "@SCENARIO@", "line 1, column 1", "invalid JSON", Fault::text},
    {"InvalidJson", R"({"frames": [})", PLAIN, "@SCENARIO@", "line 1, column 13",
     "invalid JSON: syntax error", Fault::text},
    {"InvalidJsonLaterLine", "{\n  \"frames\": [\n    {\"t\": 0,}\n  ]\n}", PLAIN, "@SCENARIO@",
     "line 3, column 13", "expected string literal", Fault::text},
    {"NumberTooLarge", R"({"frames": [{"t": 1e400}]})", PLAIN, "@SCENARIO@", "JSON text",
     "number overflow", Fault::text},
    {"TopLevelNotObject", "[1]", PLAIN, "@SCENARIO@", "top level", "expected an object, got a list",
     Fault::text},
    {"NoFrames", R"({"seed": 1})", PLAIN, "@SCENARIO@", "frames", "missing field", Fault::text},
    {"EmptyFrames", R"({"frames": []})", PLAIN, "@SCENARIO@", "frames", "at least one frame",
     Fault::text},
    {"UnknownTopField", R"({"sede": 7, "frames": [{}]})", PLAIN, "@SCENARIO@", "sede",
     "unknown field", Fault::text},
    {"UnknownPlayerField", R"({"setup": {"player": {"speed": 9}}, "frames": [{}]})", PLAIN,
     "@SCENARIO@", "setup.player.speed", "unknown field", Fault::text},
    {"UnknownFrameField", R"({"frames": [{}, {"hold": ["D"]}]})", PLAIN, "@SCENARIO@",
     "frames[1].hold", "unknown field", Fault::text},
    {"TimeAsText", R"({"frames": [{"t": "0"}]})", PLAIN, "@SCENARIO@", "frames[0].t",
     "expected a whole number, got a text", Fault::text},
    {"RealForWholePosition", R"({"setup": {"player": {"x": 375.5}}, "frames": [{}]})", PLAIN,
     "@SCENARIO@", "setup.player.x", "expected a whole number, got a real number", Fault::text},
    {"CaptureNotTruthValue", R"({"frames": [{"capture": "yes"}]})", PLAIN, "@SCENARIO@",
     "frames[0].capture", "expected true or false", Fault::text},
    {"HeldNotList", R"({"frames": [{"held": "D"}]})", PLAIN, "@SCENARIO@", "frames[0].held",
     "expected a list, got a text", Fault::text},
    {"SetupNotObject", R"({"setup": [], "frames": [{}]})", PLAIN, "@SCENARIO@", "setup",
     "expected an object", Fault::text},
    {"LevelOutOfRange", R"({"setup": {"current_level_num": 4}, "frames": [{}]})", PLAIN,
     "@SCENARIO@", "setup.current_level_num", "4 is out of range (0 to 3)", Fault::text},
    {"NegativeSeed", R"({"seed": -1, "frames": [{}]})", PLAIN, "@SCENARIO@", "seed",
     "out of range", Fault::text},
    {"RepeatZero", R"({"frames": [{"repeat": 0}]})", PLAIN, "@SCENARIO@", "frames[0].repeat",
     "0 is out of range", Fault::text},
    {"TooManyAmulets", R"({"setup": {"shop": {"amulet_num": 11}}, "frames": [{}]})", PLAIN,
     "@SCENARIO@", "setup.shop.amulet_num", "11 is out of range (0 to 10)", Fault::text},
    {"EnemyAboveItsHealth",
     R"({"setup": {"enemies_list": [{"x": 1, "y": 2, "type": "blue", "hp": 2}]}, "frames": [{}]})",
     PLAIN, "@SCENARIO@", "setup.enemies_list[0].hp", "2 is out of range (1 to 1)", Fault::text},
    {"BulletStepTooLong",
     R"({"setup": {"player_bullets_list": [{"x": 1, "y": 2, "dx": 2, "dy": 0}]}, "frames": [{}]})",
     PLAIN, "@SCENARIO@", "setup.player_bullets_list[0].dx", "out of range (-1 to 1)", Fault::text},
    {"PositionFarAway", R"({"setup": {"enemy_bullets_list": [{"x": 1, "y": 1e6, "type": "white"}]}, "frames": [{}]})",
     PLAIN, "@SCENARIO@", "setup.enemy_bullets_list[0].y", "out of range", Fault::text},
    {"UnknownHeldKey", R"({"frames": [{"held": ["D", "Spacebar"]}]})", PLAIN, "@SCENARIO@",
     "frames[0].held[1]", "unknown key name 'Spacebar'", Fault::text},
    {"UnknownEventKey", R"({"frames": [{}, {"events": ["quit", "Quitt"]}]})", PLAIN, "@SCENARIO@",
     "frames[1].events[1]", "unknown key name 'Quitt'", Fault::text},
    {"KeyNameWithNul", R"({"frames": [{"events": ["D\u0000x"]}]})", PLAIN, "@SCENARIO@",
     "frames[0].events[0]", "unknown key name", Fault::text},
    {"TimeGoesBack", R"({"frames": [{"t": 100}, {"t": 99}]})", PLAIN, "@SCENARIO@", "frames[1].t",
     "earlier than the previous frame time 100", Fault::text},
    {"BothTAndDt", R"({"frames": [{"t": 100, "dt": 10, "repeat": 3}, {"t": 110}]})",
     PLAIN, "@SCENARIO@", "frames[0].dt", "either t or dt", Fault::text},
    {"TimeBeforeRepeatsEnd", R"({"frames": [{"dt": 10, "repeat": 3}, {"t": 29}]})", PLAIN,
     "@SCENARIO@", "frames[1].t", "earlier than the previous frame time 30", Fault::text},
    {"ActiveOnLevelSelect", R"({"setup": {"game_active_flag": true}, "frames": [{}]})", PLAIN,
     "@SCENARIO@", "setup.game_active_flag", "only on level 1, 2 or 3", Fault::text},
    {"ShopOpenAfterGame",
     R"({"setup": {"current_level_num": 2, "shop": {"shop_open": true}}, "frames": [{}]})", PLAIN,
     "@SCENARIO@", "setup.shop.shop_open", "only while the game is active", Fault::text},
    {"ActiveWithoutHitPoints",
     R"({"setup": {"current_level_num": 1, "game_active_flag": true, "shop": {"hp_num": 0}}, "frames": [{}]})",
     PLAIN, "@SCENARIO@", "setup.shop.hp_num", "at least 1 hit point", Fault::text},
    {"UnknownDirection", R"({"setup": {"player": {"current_dir": "north"}}, "frames": [{}]})", PLAIN,
     "@SCENARIO@", "setup.player.current_dir", "unknown direction 'north'", Fault::text},
    {"UnknownEnemyType",
     R"({"setup": {"enemies_list": [{"x": 1, "y": 2, "type": "green"}]}, "frames": [{}]})", PLAIN,
     "@SCENARIO@", "setup.enemies_list[0].type", "unknown enemy type 'green'", Fault::text},
    {"BulletStandingStill",
     R"({"setup": {"player_bullets_list": [{"x": 1, "y": 2, "dx": 0, "dy": 0}]}, "frames": [{}]})",
     PLAIN, "@SCENARIO@", "setup.player_bullets_list[0]", "exactly one non-zero", Fault::text},
    {"BulletGoingDiagonally",
     R"({"setup": {"player_bullets_list": [{"x": 1, "y": 2, "dx": 1, "dy": -1}]}, "frames": [{}]})",
     PLAIN, "@SCENARIO@", "setup.player_bullets_list[0]", "exactly one non-zero", Fault::text},
    {"RecordFieldMissing", R"({"setup": {"enemy_bullets_list": [{"x": 1, "y": 2}]}, "frames": [{}]})",
     PLAIN, "@SCENARIO@", "setup.enemy_bullets_list[0].type", "missing field", Fault::text},
    {"CaptureFolderUnderFile", ONE_FRAME, {"--captures", "@SCENARIO@/frames", "@SCENARIO@"},
     "@SCENARIO@", "--captures", "cannot make folder", Fault::outside},
    {"CaptureFolderIsFile", ONE_FRAME, {"--captures", "@SCENARIO@", "@SCENARIO@"}, "@SCENARIO@",
     "--captures", "cannot make folder", Fault::outside},
    {"TraceUnwritable", ONE_FRAME, {"--trace", "@DIR@/missing/trace.jsonl", "@SCENARIO@"},
     "@SCENARIO@", "--trace", "cannot write", Fault::outside},
    {"NoArguments", nullptr, {}, "command line", "arguments", "no scenario file", Fault::outside},
    {"UnknownOption", ONE_FRAME, {"--fast", "@SCENARIO@"}, "command line", "argument 1",
     "unknown option '--fast'", Fault::outside},
    {"OptionWithoutValue", ONE_FRAME, {"@SCENARIO@", "--trace"}, "command line", "argument 2",
     "--trace needs a value", Fault::outside},
    {"TwoScenarios", ONE_FRAME, {"@SCENARIO@", "@SCENARIO@"}, "command line", "argument 2",
     "only one scenario file", Fault::outside},
};

std::string replace_all(std::string text, std::string_view from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string quoted(const std::string& arg) { return "'" + replace_all(arg, "'", "'\\''") + "'"; }

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keeps the test names readable instead of a dump of the record's bytes.
void PrintTo(const BadInput& c, std::ostream* out) { *out << c.name; }

class ReplayErrors : public ::testing::TestWithParam<BadInput> {};

TEST_P(ReplayErrors, RefusedWithOneLineAndStatus2) {
    const BadInput& c = GetParam();
    const fs::path dir = fs::path(::testing::TempDir()) / "replay_errors" / c.name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path scenario = dir / "scenario.json";
    if (c.scenario != nullptr) std::ofstream(scenario, std::ios::binary) << c.scenario;
    auto expand = [&](const std::string& text) {
        return replace_all(replace_all(text, SCENARIO, scenario.string()), DIR, dir.string());
    };

    std::string command = quoted(BRELVANE_REPLAY);
    for (const std::string& arg : c.args) command += " " + quoted(expand(arg));
    command += " >" + quoted((dir / "stdout").string()) + " 2>" + quoted((dir / "stderr").string());
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), 2) << command;

    EXPECT_EQ(read_all(dir / "stdout"), "");
    const std::string err = read_all(dir / "stderr");
    const std::string head = "brelvane-replay: " + expand(c.file) + ": " + c.where + ": ";
    EXPECT_EQ(err.rfind(head, 0), 0u) << err;
    EXPECT_NE(err.find(c.what, head.size()), std::string::npos) << err;
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "not one line: " << err;

    if (c.fault == Fault::text) {
        try {
            replay::parse_scenario(c.scenario);
            ADD_FAILURE() << "parse_scenario accepted it";
        } catch (const replay::ScenarioError& error) {
            EXPECT_EQ(error.where, c.where);
        }
    } else if (c.scenario != nullptr) {
        EXPECT_NO_THROW(replay::parse_scenario(c.scenario));
    }
}

INSTANTIATE_TEST_SUITE_P(BadInput, ReplayErrors, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<BadInput>& info) { return info.param.name; });

}  // namespace

// SPDX-License-Identifier: MIT
// Every kind of bad input to brelvane-replay, end to end: the binary must
// refuse it with exit status 2, one line "brelvane-replay: FILE: where: what"
// on standard error and nothing on standard output, and leave every file but
// the outputs it was asked for as it was. Faults inside the scenario text are
// also checked against `replay::parse_scenario` directly, which must throw
// `ScenarioError` with the same `where`. Beside them: the inputs at the edge
// of each limit that must still play, and the signals that stop a run.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "replay/scenario.hpp"
#include "replay/shown.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Placeholders in a case: the case's own folder, and its scenario file.
constexpr std::string_view DIR = "@DIR@";
constexpr std::string_view SCENARIO = "@SCENARIO@";

enum class Fault { text, outside };  // in the scenario text, or around it
enum class Out { file, full_device, closed_pipe };  // where standard output goes

// Sets up the case's folder before the run. A non-empty answer is the reason
// the case cannot run here, and skips it.
using Prepare = std::string (*)(const fs::path& dir);

struct BadInput {
    const char* name;
    // Contents of @SCENARIO@; nothing writes no file at all.
    std::optional<std::string> scenario;
    std::vector<std::string> args;  // the whole command line after the program name
    const char* file;               // FILE of the message
    std::string where;
    std::string what;  // a part of the message's reason
    Fault fault;
    Prepare prepare = nullptr;
    Out out = Out::file;
    // What the run was asked to write, which alone may change.
    std::vector<std::string> outputs = {};
};

const std::vector<std::string> PLAIN{std::string(SCENARIO)};
constexpr const char* ONE_FRAME = R"({"frames": [{}]})";
// A scenario that reads but plays nothing, for the limits of reading alone.
constexpr const char* STILL = R"({"setup": {"running": false}, "frames": [)";

std::string repeated(const std::string& item, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += (i == 0 ? "" : ",") + item;
    return out;
}

// A file of exactly `bytes` bytes: one frame after blank space.
std::string padded_to(std::size_t bytes) {
    return std::string(bytes - std::string(ONE_FRAME).size(), ' ') + ONE_FRAME;
}

// An unknown field holding lists nested `depth` deep, the document around it
// making one more level.
std::string nested(std::size_t depth) {
    return R"({"x": )" + std::string(depth - 1, '[') + std::string(depth - 1, ']') +
           R"(, "frames": [{}]})";
}

// STILL with `count` values in all: the top object, "setup", "running",
// "frames" and empty frames.
std::string with_values(std::size_t count) { return STILL + repeated("{}", count - 4) + "]}"; }

std::string tip(const std::string& text) {
    return R"({"setup": {"current_level_num": 1, "game_active_flag": true, "shop": {"shop_open": true, "tip_text": ")" +
           text + R"("}}, "frames": [{}]})";
}

std::string key_event(const std::string& name) {
    return R"({"frames": [{"events": [")" + name + R"("]}]})";
}

void link(const fs::path& target, const fs::path& name) {
    fs::create_directories(name.parent_path());
    fs::create_symlink(target, name);
}

std::string trace_to_full_device(const fs::path& dir) {
    link("/dev/full", dir / "trace.jsonl");
    return "";
}

// A tmpfs of 64 KiB at DIR/full, filled but two pages: room for the capture
// folder's probe, none for a picture or a long trace.
std::string full_disk(const fs::path& dir) {
    if (::geteuid() != 0) return "mounting a small tmpfs needs root";
    const fs::path full = dir / "full";
    fs::create_directories(full);
    if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0) {
        return "cannot mount a tmpfs: "s + std::strerror(errno);
    }
    const std::string filler = (full / "filler").string();
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string page(4096, 'f');
    off_t size = 0;
    while (::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size())) size += 4096;
    const bool left_room = ::ftruncate(fd, size - 8192) == 0;
    ::close(fd);
    return left_room ? "" : "cannot leave room on the tmpfs";
}

std::string dangling_capture_link(const fs::path& dir) {
    link(dir / "missing", dir / "caps");
    return "";
}

std::string scenario_as_capture(const fs::path& dir) {
    fs::create_hard_link(dir / "scenario.json", dir / "frame-00001.png");
    return "";
}

std::string trace_link_to_scenario(const fs::path& dir) {
    link(dir / "scenario.json", dir / "trace-link");
    return "";
}

const BadInput CASES[] = {
    {"MissingFile", std::nullopt, PLAIN, "@SCENARIO@", "file", "cannot read", Fault::outside},
    {"FolderAsFile", std::nullopt, {"@DIR@"}, "@DIR@", "file", "cannot read", Fault::outside},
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
    {"NoArguments", std::nullopt, {}, "command line", "arguments", "no scenario file", Fault::outside},
    {"UnknownOption", ONE_FRAME, {"--fast", "@SCENARIO@"}, "command line", "argument 1",
     "unknown option '--fast'", Fault::outside},
    {"OptionWithoutValue", ONE_FRAME, {"@SCENARIO@", "--trace"}, "command line", "argument 2",
     "--trace needs a value", Fault::outside},
    {"TwoScenarios", ONE_FRAME, {"@SCENARIO@", "@SCENARIO@"}, "command line", "argument 2",
     "only one scenario file", Fault::outside},
    // Names and values that would break the line: escaped, and cut.
    {"KeyNameWithNewline", key_event("A\\nB"), PLAIN, "@SCENARIO@", "frames[0].events[0]",
     "unknown key name 'A\\nB'", Fault::text},
    {"KeyNameWithNulShown", key_event("A\\u0000B"), PLAIN, "@SCENARIO@", "frames[0].events[0]",
     "unknown key name 'A\\u0000B'", Fault::text},
    {"FieldNameWithNewline", R"({"fr\names": 1, "frames": [{}]})", PLAIN, "@SCENARIO@",
     "fr\\names", "unknown field", Fault::text},
    {"FieldNameCut", "{\"" + std::string(1000, 'x') + R"(": 1, "frames": [{}]})", PLAIN,
     "@SCENARIO@", std::string(40, 'x') + "…", "unknown field", Fault::text},
    {"DirectionWithNewline", R"({"setup": {"player": {"current_dir": "up\n"}}, "frames": [{}]})",
     PLAIN, "@SCENARIO@", "setup.player.current_dir", "unknown direction 'up\\n'", Fault::text},
    {"DirectionWithNul", R"({"setup": {"player": {"current_dir": "up\u0000"}}, "frames": [{}]})",
     PLAIN, "@SCENARIO@", "setup.player.current_dir", "unknown direction 'up\\u0000'", Fault::text},
    {"DirectionPrefix", R"({"setup": {"player": {"current_dir": "u"}}, "frames": [{}]})", PLAIN,
     "@SCENARIO@", "setup.player.current_dir", "unknown direction 'u'", Fault::text},
    {"DirectionEmpty", R"({"setup": {"player": {"current_dir": ""}}, "frames": [{}]})", PLAIN,
     "@SCENARIO@", "setup.player.current_dir", "unknown direction ''", Fault::text},
    {"EnemyTypeWithNewline",
     R"({"setup": {"enemies_list": [{"x": 1, "y": 2, "type": "red\r\n"}]}, "frames": [{}]})", PLAIN,
     "@SCENARIO@", "setup.enemies_list[0].type", "unknown enemy type 'red\\r\\n'", Fault::text},
    {"LineSeparatorShown", key_event(std::string(29, 'k') + "\\u2028"), PLAIN, "@SCENARIO@",
     "frames[0].events[0]", "unknown key name '" + std::string(29, 'k') + "\\u2028'", Fault::text},
    // DEL and the C1 controls (U+0080 to U+009F, among them U+0085, a line
    // break to some terminals) are escaped; U+00A0, the first character past
    // them, is shown as it is.
    {"FieldNameWithDelShown", R"({"fr\u007fames": 1, "frames": [{}]})", PLAIN, "@SCENARIO@",
     "fr\\u007fames", "unknown field", Fault::text},
    {"FieldNameWithC1Shown", R"({"\u0080fr\u0085a\u009f\u00a0": 1, "frames": [{}]})", PLAIN,
     "@SCENARIO@", "\\u0080fr\\u0085a\\u009f\xc2\xa0", "unknown field", Fault::text},
    {"KeyNameWithDelShown", key_event("A\\u007fB"), PLAIN, "@SCENARIO@", "frames[0].events[0]",
     "unknown key name 'A\\u007fB'", Fault::text},
    {"KeyNameWithC1Shown", key_event("\\u0080k\\u009f\\u00a0"), PLAIN, "@SCENARIO@",
     "frames[0].events[0]", "unknown key name '\\u0080k\\u009f\xc2\xa0'", Fault::text},
    {"DirectionWithNextLineShown", R"({"setup": {"player": {"current_dir": "up\u0085"}}, "frames": [{}]})",
     PLAIN, "@SCENARIO@", "setup.player.current_dir", "unknown direction 'up\\u0085'", Fault::text},
    // Strict JSON.
    {"DuplicateTopField", R"({"frames": [{"t": 5}], "frames": [{"t": 6}]})", PLAIN, "@SCENARIO@",
     "frames", "given twice", Fault::text},
    {"DuplicateSetupField", R"({"setup": {"shop": {"hp_num": 1, "hp_num": 2}}, "frames": [{}]})",
     PLAIN, "@SCENARIO@", "setup.shop.hp_num", "given twice", Fault::text},
    {"DuplicateFrameField", R"({"frames": [{}, {"t": 1, "t": 2}]})", PLAIN, "@SCENARIO@",
     "frames[1].t", "given twice", Fault::text},
    {"TrailingInput", R"({"frames": [{}]} {})", PLAIN, "@SCENARIO@", "line 1, column 18",
     "expected end of input", Fault::text},
    {"InputAfterNul", "{\"frames\": [{}]}\0{\"frames\": 7}"s, PLAIN, "@SCENARIO@",
     "line 1, column 17", "a NUL byte", Fault::text},
    // Whole numbers past 64 bits are out of range, not real numbers.
    {"SeedPast64Bits", R"({"seed": 18446744073709551616, "frames": [{}]})", PLAIN, "@SCENARIO@",
     "seed", "18446744073709551616 is out of range", Fault::text},
    {"RepeatPast64Bits", R"({"frames": [{"repeat": -9223372036854775809}]})", PLAIN, "@SCENARIO@",
     "frames[0].repeat", "-9223372036854775809 is out of range", Fault::text},
    // Each limit just over, and where it is a refusal of another kind, just under.
    {"FileOverLimit", padded_to(replay::MAX_FILE_BYTES + 1), PLAIN, "@SCENARIO@", "file",
     "larger than 4194304 bytes", Fault::text},
    {"EndlessFile", std::nullopt, {"/dev/zero"}, "/dev/zero", "file", "larger than 4194304 bytes",
     Fault::outside},
    {"DepthOverLimit", nested(17), PLAIN, "@SCENARIO@", "x[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]",
     "nested deeper than 16", Fault::text},
    {"DepthAtLimit", nested(16), PLAIN, "@SCENARIO@", "x", "unknown field", Fault::text},
    {"ValuesOverLimit", with_values(replay::MAX_VALUES + 1), PLAIN, "@SCENARIO@", "frames[249996]",
     "more than 250000 values", Fault::text},
    {"FramesOverLimit", std::string(STILL) + R"({"repeat": 1000000}, {}]})", PLAIN, "@SCENARIO@",
     "frames[1]", "more than 1000000 frames", Fault::text},
    {"EntriesOverFrameLimit", std::string(STILL) + repeated(R"({"dt": 0, "repeat": 1000000})", 1000) + "]}",
     PLAIN, "@SCENARIO@", "frames[1]", "more than 1000000 frames", Fault::text},
    {"EventsOverLimit", R"({"frames": [{"events": [)" + repeated(R"("Space")", 65) + "]}]}", PLAIN,
     "@SCENARIO@", "frames[0].events", "65 keys in one frame; at most 64", Fault::text},
    {"HeldOverLimit", R"({"frames": [{"held": [)" + repeated(R"("W")", 65) + "]}]}", PLAIN,
     "@SCENARIO@", "frames[0].held", "65 keys in one frame; at most 64", Fault::text},
    {"KeyNameOverLimit", key_event(std::string(33, 'a')), PLAIN, "@SCENARIO@", "frames[0].events[0]",
     "key name longer than 32 bytes", Fault::text},
    {"KeyNameAtLimit", key_event(std::string(32, 'a')), PLAIN, "@SCENARIO@", "frames[0].events[0]",
     "unknown key name 'aaaa", Fault::text},
    {"TipOverLimit", tip("No Amulets Left! -1 HP (Your Life)!"), PLAIN, "@SCENARIO@",
     "setup.shop.tip_text", "35 bytes; the longest tip is 34", Fault::text},
    // Texts the game could not draw, refused by the drawing's own rule.
    {"TipZeroWidth", tip("\\u200b"), PLAIN, "@SCENARIO@", "setup.shop.tip_text", "0 pixels wide",
     Fault::outside},
    {"TipWithNul", tip("a\\u0000bc"), PLAIN, "@SCENARIO@", "setup.shop.tip_text",
     "a control character at byte 1", Fault::outside},
    {"TipWithNewline", tip("two\\nlines"), PLAIN, "@SCENARIO@", "setup.shop.tip_text",
     "a control character at byte 3", Fault::outside},
    {"TipNotInFont", tip("\\ue000"), PLAIN, "@SCENARIO@", "setup.shop.tip_text",
     "a character the font does not have", Fault::outside},
    // Reading and writing: the system's reason, and nothing half written.
    {"ReadError", std::nullopt, {"/proc/self/mem"}, "/proc/self/mem", "file", "Input/output error",
     Fault::outside},
    {"TraceToFullDevice", ONE_FRAME, {"--trace", "@DIR@/trace.jsonl", "@SCENARIO@"}, "@SCENARIO@",
     "--trace", "No space left on device", Fault::outside, trace_to_full_device},
    {"StdoutToFullDevice", ONE_FRAME, PLAIN, "@SCENARIO@", "standard output",
     "writing the trace to standard output failed: No space left on device", Fault::outside,
     nullptr, Out::full_device},
    {"StdoutClosed", ONE_FRAME, PLAIN, "@SCENARIO@", "standard output", "Broken pipe",
     Fault::outside, nullptr, Out::closed_pipe},
    {"TraceOnFullDisk", R"({"frames": [{"repeat": 200}]})",
     {"--trace", "@DIR@/full/trace.jsonl", "@SCENARIO@"}, "@SCENARIO@", "--trace",
     "No space left on device", Fault::outside, full_disk, Out::file, {"@DIR@/full/trace.jsonl"}},
    {"CaptureOnFullDisk", R"({"frames": [{"capture": true}]})",
     {"--trace", "@DIR@/trace.jsonl", "--captures", "@DIR@/full/caps", "@SCENARIO@"}, "@SCENARIO@",
     "frames[0].capture", "No space left on device", Fault::outside, full_disk, Out::file,
     {"@DIR@/full/caps", "@DIR@/trace.jsonl"}},
    // Files it was not asked to write.
    {"TraceIsScenario", ONE_FRAME, {"--trace", "@SCENARIO@", "@SCENARIO@"}, "@SCENARIO@",
     "--trace", "is the scenario file itself", Fault::outside},
    {"TraceLinksToScenario", ONE_FRAME, {"--trace", "@DIR@/trace-link", "@SCENARIO@"},
     "@SCENARIO@", "--trace", "is the scenario file itself", Fault::outside,
     trace_link_to_scenario},
    {"CaptureWouldReplaceScenario", R"({"frames": [{}, {"capture": true}]})",
     {"--captures", "@DIR@", "@SCENARIO@"}, "@SCENARIO@", "--captures",
     "is the scenario file itself", Fault::outside, scenario_as_capture},
    {"CaptureFolderDanglingLink", ONE_FRAME, {"--captures", "@DIR@/caps", "@SCENARIO@"},
     "@SCENARIO@", "--captures", "a link to a folder that does not exist", Fault::outside,
     dangling_capture_link},
};

// Cases that must play: each limit just under, and set-ups at the edges.
struct Accepted {
    const char* name;
    std::string scenario;
    std::vector<std::string> args;
    const char* shown;  // a part of what standard output must show
    Prepare prepare = nullptr;
    std::vector<std::string> outputs = {};
};

std::string probe_link(const fs::path& dir) {
    std::ofstream(dir / "victim") << "precious";
    link(dir / "victim", dir / "caps" / ".brelvane-replay-probe");
    return "";
}

std::string capture_link(const fs::path& dir) {
    std::ofstream(dir / "victim") << "precious";
    link(dir / "victim", dir / "caps" / "frame-00000.png");
    return "";
}

const Accepted ACCEPTED[] = {
    {"FileAtLimit", padded_to(replay::MAX_FILE_BYTES), PLAIN, R"("frame":0)"},
    {"ValuesAtLimit", with_values(replay::MAX_VALUES), PLAIN, ""},
    {"FramesAtLimit", std::string(STILL) + R"({"repeat": 1000000}]})", PLAIN, ""},
    {"KeysAtLimit",
     R"({"setup": {"current_level_num": 1, "game_active_flag": true}, "frames": [{"held": [)" +
         repeated(R"("W")", 64) + R"(], "events": [)" + repeated(R"("Space")", 64) + "]}]}",
     PLAIN, R"("player_bullets_list":[{"x":398,)"},
    {"TipAtLimit", tip("No Amulets Left! -1 HP (Your Life)"), PLAIN,
     R"x("tip_text":"No Amulets Left! -1 HP (Your Life)")x"},
    // The ship may be set up where play from the start never takes it.
    {"ShipAtOrigin",
     R"({"setup": {"current_level_num": 1, "game_active_flag": true, "player": {"x": 0, "y": 0}}, "frames": [{}]})",
     PLAIN, R"("player":{"x":0,"y":0,)"},
    // A link where the probe or a capture goes is replaced, never followed.
    {"ProbeNameIsALink", R"({"frames": [{"capture": true}]})", {"--captures", "@DIR@/caps", "@SCENARIO@"},
     R"("frame":0)", probe_link, {"@DIR@/caps/frame-00000.png"}},
    {"CaptureNameIsALink", R"({"frames": [{"capture": true}]})",
     {"--captures", "@DIR@/caps", "@SCENARIO@"}, R"("frame":0)", capture_link,
     {"@DIR@/caps/frame-00000.png"}},
};

struct SignalCase {
    const char* name;
    int signal;
    int status;
    const char* named;
};

const SignalCase SIGNALS[] = {
    {"Interrupt", SIGINT, 130, "stopped by SIGINT"},
    {"Terminate", SIGTERM, 143, "stopped by SIGTERM"},
};

std::string replace_all(std::string text, std::string_view from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every entry under `dir` as it stands: kind, mode, size and contents (or the
// target of a link), without following links.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        // A folder's own size follows its entries, which are compared themselves.
        std::string what = std::to_string(info.st_mode) + " ";
        if (S_ISLNK(info.st_mode)) {
            what += fs::read_symlink(entry.path()).string();
        } else if (S_ISREG(info.st_mode)) {
            what += std::to_string(info.st_size) + " " + read_all(entry.path());
        }
        entries[entry.path().string()] = what;
    }
    return entries;
}

// The entries that differ, outside the asked-for outputs.
std::vector<std::string> touched(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after,
                                 const std::vector<std::string>& outputs) {
    auto is_output = [&](const std::string& path) {
        for (const std::string& out : outputs) {
            if (path == out || path.rfind(out + "/", 0) == 0) return true;
        }
        return false;
    };
    std::vector<std::string> changed;
    for (const auto& [path, what] : after) {
        const auto was = before.find(path);
        if (!is_output(path) && (was == before.end() || was->second != what)) changed.push_back(path);
    }
    for (const auto& [path, what] : before) {
        if (!is_output(path) && after.count(path) == 0) changed.push_back(path + " (removed)");
    }
    return changed;
}

// One case's folder: @DIR@ is `dir`, its scenario @SCENARIO@; what the run
// prints goes beside it, so that the folder holds only the case's files.
class CaseFolder {
public:
    explicit CaseFolder(const std::string& name)
        : root_(fs::path(::testing::TempDir()) / "replay_errors" / name), dir(root_ / "dir"),
          scenario(dir / "scenario.json"), out(root_ / "stdout"), err(root_ / "stderr") {
        unmount();
        fs::remove_all(root_);
        fs::create_directories(dir);
    }
    ~CaseFolder() { unmount(); }
    CaseFolder(const CaseFolder&) = delete;
    CaseFolder& operator=(const CaseFolder&) = delete;

    std::string expand(const std::string& text) const {
        return replace_all(replace_all(text, SCENARIO, scenario.string()), DIR, dir.string());
    }
    std::vector<std::string> expand(const std::vector<std::string>& texts) const {
        std::vector<std::string> out;
        for (const std::string& text : texts) out.push_back(expand(text));
        return out;
    }

private:
    void unmount() const {
        if (::geteuid() == 0) ::umount2((root_ / "dir" / "full").c_str(), MNT_DETACH);
    }
    fs::path root_;

public:
    fs::path dir;
    fs::path scenario;
    fs::path out;
    fs::path err;
};

// Starts the tool with `args`, standard error to `err` and standard output
// as `out` says.
pid_t start(const std::vector<std::string>& args, Out out, const CaseFolder& folder) {
    std::vector<std::string> words{BRELVANE_REPLAY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipe_ends[2] = {-1, -1};
    if (out == Out::file) {
        posix_spawn_file_actions_addopen(&actions, 1, folder.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else if (out == Out::full_device) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
    } else {
        // Nobody reads the pipe: its reading end is closed before the tool writes.
        EXPECT_EQ(::pipe(pipe_ends), 0);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    }
    posix_spawn_file_actions_addopen(&actions, 2, folder.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    if (out == Out::closed_pipe) {
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
    }
    return pid;
}

// The wait status, or nothing when the tool was still running after 60 s
// (it is then killed).
std::optional<int> finish(pid_t pid) {
    for (int i = 0; i < 6000; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return std::nullopt;
}

void expect_one_line(const std::string& err) {
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "not one line: " << err;
}

// Keeps the test names readable instead of a dump of the record's bytes.
void PrintTo(const BadInput& c, std::ostream* out) { *out << c.name; }
void PrintTo(const Accepted& c, std::ostream* out) { *out << c.name; }
void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class ReplayErrors : public ::testing::TestWithParam<BadInput> {};

TEST_P(ReplayErrors, RefusedWithOneLineAndStatus2) {
    const BadInput& c = GetParam();
    const CaseFolder folder(c.name);
    if (c.scenario) std::ofstream(folder.scenario, std::ios::binary) << *c.scenario;
    if (c.prepare != nullptr) {
        if (const std::string reason = c.prepare(folder.dir); !reason.empty()) GTEST_SKIP() << reason;
    }
    const auto before = snapshot(folder.dir);

    const std::optional<int> status = finish(start(folder.expand(c.args), c.out, folder));
    ASSERT_TRUE(status) << "still running after 60 s";
    ASSERT_TRUE(WIFEXITED(*status)) << "status " << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 2);

    if (c.out == Out::file) {
        EXPECT_EQ(read_all(folder.out), "");
    }
    const std::string err = read_all(folder.err);
    const std::string head = "brelvane-replay: " + folder.expand(c.file) + ": " + c.where + ": ";
    EXPECT_EQ(err.rfind(head, 0), 0u) << err;
    EXPECT_NE(err.find(c.what, head.size()), std::string::npos) << err;
    expect_one_line(err);
    EXPECT_EQ(touched(before, snapshot(folder.dir), folder.expand(c.outputs)),
              std::vector<std::string>{});

    if (c.fault == Fault::text) {
        try {
            replay::parse_scenario(*c.scenario);
            ADD_FAILURE() << "parse_scenario accepted it";
        } catch (const replay::ScenarioError& error) {
            EXPECT_EQ(error.where, c.where);
        }
    } else if (c.scenario) {
        EXPECT_NO_THROW(replay::parse_scenario(*c.scenario));
    }
}

INSTANTIATE_TEST_SUITE_P(BadInput, ReplayErrors, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<BadInput>& info) { return info.param.name; });

class ReplayAccepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(ReplayAccepts, PlaysWithStatus0) {
    const Accepted& c = GetParam();
    const CaseFolder folder(c.name);
    std::ofstream(folder.scenario, std::ios::binary) << c.scenario;
    if (c.prepare != nullptr) c.prepare(folder.dir);
    const auto before = snapshot(folder.dir);

    const std::optional<int> status = finish(start(folder.expand(c.args), Out::file, folder));
    ASSERT_TRUE(status) << "still running after 60 s";
    ASSERT_TRUE(WIFEXITED(*status)) << "status " << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(read_all(folder.err), "");
    EXPECT_NE(read_all(folder.out).find(c.shown), std::string::npos);
    const auto after = snapshot(folder.dir);
    EXPECT_EQ(touched(before, after, folder.expand(c.outputs)), std::vector<std::string>{});
    for (const std::string& output : folder.expand(c.outputs)) {
        // A picture, whole: PNG's signature first and its end chunk last.
        const std::string png = read_all(output);
        EXPECT_EQ(png.rfind("\x89PNG\r\n\x1a\n", 0), 0u) << output;
        EXPECT_EQ(png.size() >= 8 ? png.substr(png.size() - 8, 4) : "", "IEND") << output;
        EXPECT_FALSE(fs::is_symlink(output)) << output;
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, ReplayAccepts, ::testing::ValuesIn(ACCEPTED),
                         [](const ::testing::TestParamInfo<Accepted>& info) { return info.param.name; });

class ReplaySignals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(ReplaySignals, StopTheRunWithOneLine) {
    const SignalCase& c = GetParam();
    const CaseFolder folder(c.name);
    // Far longer than the test: a million frames.
    std::ofstream(folder.scenario, std::ios::binary) << R"({"frames": [{"repeat": 1000000}]})";
    const fs::path trace = folder.dir / "trace.jsonl";
    const auto before = snapshot(folder.dir);

    const pid_t pid = start({"--trace", trace.string(), folder.scenario.string()}, Out::file, folder);
    // Signalled once it plays, so the signal meets the loop and not start-up.
    for (int i = 0; i < 3000 && (!fs::exists(trace) || fs::file_size(trace) == 0); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(fs::file_size(trace), 0u) << "no frame played";
    ::kill(pid, c.signal);
    const auto sent = std::chrono::steady_clock::now();
    const std::optional<int> status = finish(pid);
    ASSERT_TRUE(status) << "still running after 60 s";
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5));
    ASSERT_TRUE(WIFEXITED(*status)) << "status " << *status;
    EXPECT_EQ(WEXITSTATUS(*status), c.status);
    const std::string err = read_all(folder.err);
    EXPECT_EQ(err.rfind("brelvane-replay: " + folder.scenario.string() + ": frames[0]: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.named), std::string::npos) << err;
    expect_one_line(err);
    EXPECT_EQ(touched(before, snapshot(folder.dir), {trace.string()}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, ReplaySignals, ::testing::ValuesIn(SIGNALS),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

// The escaping itself, at the edges of each range of characters that it
// escapes: a name as `shown` writes it, and a whole message as `one_line`
// passes it (the same escapes, the backslash left alone).
struct Escape {
    const char* name;
    std::string text;
    std::string shown;
    std::string one_line;
};

const Escape ESCAPES[] = {
    {"LastC0Control", "a\x1f", "a\\u001f", "a\\u001f"},
    {"SpaceAndTilde", " ~", " ~", " ~"},
    {"Del", "a\x7f", "a\\u007f", "a\\u007f"},
    {"FirstC1Control", "\xc2\x80", "\\u0080", "\\u0080"},
    {"NextLine", "up\xc2\x85", "up\\u0085", "up\\u0085"},
    {"LastC1Control", "\xc2\x9f", "\\u009f", "\\u009f"},
    {"NoBreakSpaceAfterThem", "\xc2\xa0", "\xc2\xa0", "\xc2\xa0"},
    {"EdgeBothSides", "\xc2\x9f\xc2\xa0\x7f~", "\\u009f\xc2\xa0\\u007f~",
     "\\u009f\xc2\xa0\\u007f~"},
    {"LoneC1ByteIsNotUtf8", "\x85", "\\x85", "\\x85"},
    {"Backslash", "a\\b", "a\\\\b", "a\\b"},
};

void PrintTo(const Escape& c, std::ostream* out) { *out << c.name; }

class ShownEscapes : public ::testing::TestWithParam<Escape> {};

TEST_P(ShownEscapes, InNamesAndInWholeMessages) {
    const Escape& c = GetParam();
    EXPECT_EQ(replay::shown(c.text), c.shown);
    EXPECT_EQ(replay::quote(c.text), "'" + c.shown + "'");
    EXPECT_EQ(replay::one_line(c.text), c.one_line);
}

INSTANTIATE_TEST_SUITE_P(Edges, ShownEscapes, ::testing::ValuesIn(ESCAPES),
                         [](const ::testing::TestParamInfo<Escape>& info) { return info.param.name; });

}  // namespace

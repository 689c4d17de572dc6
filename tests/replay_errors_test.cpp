// SPDX-License-Identifier: MIT
// Every kind of bad input to brelvane-replay, end to end: the binary must
// refuse it with exit status 2, one line "brelvane-replay: FILE: where: what"
// on standard error and nothing on standard output, and leave every file but
// the outputs it was asked for as it was. Faults inside the scenario text are
// also checked against `replay::parse_scenario` directly, which must throw
// `ScenarioError` with the same `where`. Beside them: the inputs at the edge
// of each limit that must still play; the signals that stop a run, between
// frames and while it waits on a pipe or a fifo; the bounds on the trace and
// on memory; and the files a run writes, whole and with the usual modes.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shown.hpp"
#include "replay/output.hpp"
#include "replay/scenario.hpp"
#include "replay/stop.hpp"
#include "support/private_dir.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Placeholders in a case: the case's own folder, and its scenario file.
constexpr std::string_view DIR = "@DIR@";
constexpr std::string_view SCENARIO = "@SCENARIO@";

enum class Fault { text, outside };  // in the scenario text, or around it
// Where standard output goes: a file of the case's own, /dev/full, a pipe
// nobody reads, or appended to the file `stdout_path` names.
enum class Out { file, full_device, closed_pipe, appended };

// Sets up the case's folder before the run. A non-empty answer is the reason
// the case cannot run here, and skips it.
using Prepare = std::string (*)(const fs::path& dir);

struct BadInput {
    const char* name;
    // Contents of @SCENARIO@; nothing writes no file at all.
    std::optional<std::string> scenario;
    std::vector<std::string> args;  // the whole command line after the program name
    std::string file;               // FILE of the message, before it is cut
    std::string where;
    std::string what;  // a part of the message's reason
    Fault fault;
    Prepare prepare = nullptr;
    Out out = Out::file;
    // What the run was asked to write, which alone may change.
    std::vector<std::string> outputs = {};
    std::string stdout_path = "";
    std::vector<std::string> limits = {};  // prlimit's options for the run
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

constexpr const char* OLD_TRACE = "an old trace, which a run that fails must leave whole\n";

std::string old_trace(const fs::path& dir) {
    std::ofstream(dir / "trace.jsonl") << OLD_TRACE;
    return "";
}

// A tmpfs at DIR/full sized to leave exactly one page free, whatever the
// files of the run weigh: room for the capture folder's probe (one byte,
// which takes a page, given back at once) and for no file longer than a
// page, so that every capture (a whole 800 x 600 picture, however well it
// compresses) and every trace of many frames runs out of room. With `old`,
// it holds an old trace too, in a page of its own.
std::string small_full_disk(const fs::path& dir, bool old) {
    if (::geteuid() != 0) return "mounting a small tmpfs needs root";
    const fs::path full = dir / "full";
    fs::create_directories(full);
    const auto page = static_cast<unsigned long>(::sysconf(_SC_PAGESIZE));
    const std::string size = "size=" + std::to_string(page * (old ? 2 : 1));
    if (::mount("tmpfs", full.c_str(), "tmpfs", 0, size.c_str()) != 0) {
        return "cannot mount a tmpfs: "s + std::strerror(errno);
    }
    if (old) old_trace(full);
    struct statvfs room {};
    EXPECT_EQ(::statvfs(full.c_str(), &room), 0) << std::strerror(errno);
    EXPECT_EQ(room.f_bavail * room.f_frsize, page) << "the tmpfs must have one page free";
    return "";
}

std::string full_disk(const fs::path& dir) { return small_full_disk(dir, false); }
std::string old_trace_on_full_disk(const fs::path& dir) { return small_full_disk(dir, true); }

std::string folder_as_capture(const fs::path& dir) {
    fs::create_directories(dir / "caps" / "frame-00001.png");
    return "";
}

std::string old_capture(const fs::path& dir) {
    fs::create_directories(dir / "caps");
    std::ofstream(dir / "caps" / "frame-00000.png") << "an old picture";
    return "";
}

std::string trace_link_to_capture(const fs::path& dir) {
    fs::create_directories(dir / "caps");
    link(dir / "caps" / "frame-00000.png", dir / "trace-link");
    return "";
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
    {"NumberTooLarge", R"({"frames": [{"t": 1e400}]})", PLAIN, "@SCENARIO@", "line 1, column 19",
     "invalid JSON: number overflow parsing '1e400'", Fault::text},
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
    // A trace that fails leaves no file behind, or the old one whole.
    {"TraceOnFullDisk", R"({"frames": [{"repeat": 200}]})",
     {"--trace", "@DIR@/full/trace.jsonl", "@SCENARIO@"}, "@SCENARIO@", "--trace",
     "No space left on device", Fault::outside, full_disk},
    {"TraceOnFullDiskOverOldTrace", R"({"frames": [{"repeat": 200}]})",
     {"--trace", "@DIR@/full/trace.jsonl", "@SCENARIO@"}, "@SCENARIO@", "--trace",
     "No space left on device", Fault::outside, old_trace_on_full_disk},
    {"TraceOverFileSizeLimit", R"({"frames": [{"repeat": 3000}]})",
     {"--trace", "@DIR@/trace.jsonl", "@SCENARIO@"}, "@SCENARIO@", "--trace", "File too large",
     Fault::outside, old_trace, Out::file, {}, "", {"--fsize=65536"}},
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
    {"StdoutIsScenario", ONE_FRAME, PLAIN, "@SCENARIO@", "standard output",
     "standard output is the scenario file itself", Fault::outside, nullptr, Out::appended, {},
     "@SCENARIO@"},
    {"StdoutIsACapture", R"({"frames": [{"capture": true}]})", {"--captures", "@DIR@/caps", "@SCENARIO@"},
     "@SCENARIO@", "standard output", "/caps/frame-00000.png', and a capture would replace it",
     Fault::outside, old_capture, Out::appended, {}, "@DIR@/caps/frame-00000.png"},
    {"TraceIsACaptureName", R"({"frames": [{"capture": true}]})",
     {"--captures", "@DIR@/caps", "--trace", "@DIR@/caps/frame-00000.png", "@SCENARIO@"},
     "@SCENARIO@", "--trace", "is the name of a capture, and the picture would replace the trace",
     Fault::outside},
    {"TraceLinksToACaptureName", R"({"frames": [{"capture": true}]})",
     {"--captures", "@DIR@/caps", "--trace", "@DIR@/trace-link", "@SCENARIO@"}, "@SCENARIO@",
     "--trace", "is the name of a capture", Fault::outside, trace_link_to_capture},
    {"TraceIsTheCaptureFolder", ONE_FRAME,
     {"--captures", "@DIR@/caps", "--trace", "@DIR@/caps/", "@SCENARIO@"}, "@SCENARIO@", "--trace",
     "is the capture folder", Fault::outside},
    // Found before any frame is played, and before any folder is made.
    {"CaptureNameIsAFolder", R"({"frames": [{}, {"capture": true}]})",
     {"--captures", "@DIR@/caps", "--trace", "@DIR@/trace.jsonl", "@SCENARIO@"}, "@SCENARIO@",
     "--captures", "frame-00001.png' is a folder, and a capture cannot take its name",
     Fault::outside, folder_as_capture},
    {"RefusedRunMakesNoFolders", R"({"frames": [{"capture": true}]})",
     {"--captures", "@DIR@/new/a/b", "--trace", "@DIR@/nodir/trace.jsonl", "@SCENARIO@"},
     "@SCENARIO@", "--trace", "No such file or directory", Fault::outside},
    // Values and paths of any length, cut as the messages promise.
    {"NumberOfAMillionDigits", R"({"frames": [{"t": )" + std::string(1'000'000, '9') + "}]}",
     PLAIN, "@SCENARIO@", "line 1, column 19",
     "number overflow parsing '" + std::string(40, '9') + "…'", Fault::text},
    {"TextOfAMegabyteBreakingTheJson", R"({"frames": [{"t": ")" + std::string(1'000'000, 'a') + "\n\"}]}",
     PLAIN, "@SCENARIO@", "line 1, column " + std::to_string(19 + 1'000'000 + 1),
     "last read: '\"" + std::string(39, 'a') + "…'", Fault::text},
    {"DirectionOfAMegabyte",
     R"({"setup": {"player": {"current_dir": ")" + std::string(1'000'000, 'n') + R"("}}, "frames": [{}]})",
     PLAIN, "@SCENARIO@", "setup.player.current_dir", "unknown direction '" + std::string(40, 'n') + "…'",
     Fault::text},
    {"PathOf5000Characters", std::nullopt, {"@DIR@/" + std::string(5000, 'p')},
     "@DIR@/" + std::string(5000, 'p'), "file", "File name too long", Fault::outside},
};

// An active game with `count` enemies far above the window, where they stay
// for as long as any run of these tests lasts.
std::string crowd(std::size_t count, const std::string& frames) {
    std::string enemies;
    for (std::size_t i = 0; i < count; ++i) {
        enemies += (i == 0 ? "" : ",") + R"({"x": )"s + std::to_string(i % 760) +
                   R"(, "y": -100000, "type": "red"})";
    }
    return R"({"setup": {"current_level_num": 1, "game_active_flag": true, "enemies_list": [)" +
           enemies + "]}, \"frames\": " + frames + "}";
}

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
    {"SeedMinusZero", R"({"seed": -0, "frames": [{}]})", PLAIN, R"("frame":0)"},
    // A thousand enemies make a line of some 43 KB, inside the bound.
    {"LongLineUnderTheBound", crowd(1000, R"([{}])"), PLAIN, R"("enemies_list":[{"x":0,"y":-99)"},
};

// Where the tool waits when a stopping case's first signal is sent.
enum class Waits {
    playing,                  // between frames, the trace to standard output
    playing_over_old_trace,   // between frames, --trace over an old trace
    on_full_stdout,           // writing to a pipe that nobody reads
    on_unread_trace_fifo,     // writing the trace to a fifo whose reader never reads
    opening_trace_fifo,       // opening a trace fifo that has no reader
    opening_scenario_fifo,    // opening a scenario fifo that has no writer
    reading_scenario_fifo,    // reading a scenario fifo whose writer wrote a part and waits
    looking_up_face,          // waiting for a font look-up whose configuration waits on a fifo
};

struct StopCase {
    const char* name;
    Waits waits;
    // A second signal is sent once the tool waits to write its message to a
    // full standard error: only that signal can end it then.
    std::vector<int> signals;
    int status;    // the exit status, or 0 when a signal ends the tool
    int ended_by;  // that signal
    const char* where;
};

const StopCase STOPS[] = {
    {"Interrupt", Waits::playing, {SIGINT}, 130, 0, "frames[0]"},
    {"Terminate", Waits::playing, {SIGTERM}, 143, 0, "frames[0]"},
    {"InterruptOverOldTrace", Waits::playing_over_old_trace, {SIGINT}, 130, 0, "frames[0]"},
    // A signal cuts short the write, open or read the tool waits in.
    {"InterruptOnFullStdout", Waits::on_full_stdout, {SIGINT}, 130, 0, "frames[0]"},
    {"TerminateOnUnreadTraceFifo", Waits::on_unread_trace_fifo, {SIGTERM}, 143, 0, "frames[0]"},
    {"InterruptOpeningTraceFifo", Waits::opening_trace_fifo, {SIGINT}, 130, 0, "--trace"},
    {"TerminateOpeningScenarioFifo", Waits::opening_scenario_fifo, {SIGTERM}, 143, 0, "file"},
    {"InterruptReadingScenarioFifo", Waits::reading_scenario_fifo, {SIGINT}, 130, 0, "file"},
    {"InterruptLookingUpTheFace", Waits::looking_up_face, {SIGINT}, 130, 0, "frames[0]"},
    // A second signal, of either kind, ends the tool at once, by that signal.
    {"InterruptThenTerminate", Waits::playing, {SIGINT, SIGTERM}, 0, SIGTERM, ""},
    {"InterruptTwice", Waits::playing, {SIGINT, SIGINT}, 0, SIGINT, ""},
    {"TerminateThenInterrupt", Waits::playing, {SIGTERM, SIGINT}, 0, SIGINT, ""},
};

// Under AddressSanitizer memory costs several times as much, and address
// space cannot be limited.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

// Runs that end at a bound: exit status 2 and one line, standard output
// holding whole lines only, the peak memory under `max_rss_mib` (four times
// that under a sanitizer).
struct BoundCase {
    const char* name;
    std::string scenario;
    std::vector<std::string> limits;  // prlimit's options
    std::string where;
    std::string what;
    bool lines_before;  // whether whole lines come before the bound
    long max_rss_mib;
    std::vector<std::string> environment = {};
};

const BoundCase BOUNDS[] = {
    // 60,000 enemies, within every limit of the file: 2.6 MB of trace a
    // frame for a million frames, refused at the first.
    {"TraceLineOverItsBound", crowd(60'000, R"([{"dt": 0, "repeat": 1000000}])"), {}, "frames[0]",
     "the frame's trace line would be", false, 256},
    // A file-size limit is a failed write like any other, not SIGXFSZ.
    {"StdoutOverFileSizeLimit", R"({"frames": [{"repeat": 3000}]})", {"--fsize=65536"},
     "standard output", "File too large", true, 256},
    // fontconfig reads a configuration of /dev/zero for ever: the look-up is
    // given up after its time, its memory bounded meanwhile (under a
    // sanitizer, whose allocator takes address space by the gigabyte, the
    // memory bound ends it first).
    {"FontconfigReadsForever", ONE_FRAME, {}, "platform",
     "no usable font: fontconfig gave no answer within 10 s",
     false, 512, {"FONTCONFIG_FILE=/dev/zero"}},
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

// One case's folder, private to this run (mkdtemp): @DIR@ is `dir`, its
// scenario @SCENARIO@; what the run prints goes beside it, so that the folder
// holds only the case's files.
class CaseFolder {
public:
    explicit CaseFolder(const std::string& name)
        : private_(("replay_errors-" + name + "-").c_str()), root_(private_.path()), dir(root_ / "dir"),
          scenario(dir / "scenario.json"), out(root_ / "stdout"), err(root_ / "stderr") {
        fs::create_directories(dir);
    }
    // Unmounted before the private folder goes with everything in it.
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
    support::PrivateDir private_;
    fs::path root_;

public:
    fs::path dir;
    fs::path scenario;
    fs::path out;
    fs::path err;
};

// How the tool is started: its command line after the program's name, the
// descriptors that become its standard output and error (the case's own
// files when -1), the options prlimit limits it with, and what it finds in
// its environment besides the test's own.
struct Launch {
    std::vector<std::string> args;
    int out_fd = -1;
    int err_fd = -1;
    std::vector<std::string> limits = {};
    std::vector<std::string> environment = {};
};

pid_t launch(const Launch& how, const CaseFolder& folder) {
    std::vector<std::string> words;
    if (!how.limits.empty()) {
        words.emplace_back("prlimit");
        words.insert(words.end(), how.limits.begin(), how.limits.end());
        words.emplace_back("--");
    }
    words.emplace_back(BRELVANE_REPLAY);
    words.insert(words.end(), how.args.begin(), how.args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> settings = how.environment;
    for (char** setting = environ; *setting != nullptr; ++setting) settings.emplace_back(*setting);
    std::vector<char*> envp;
    for (std::string& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (how.out_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, how.out_fd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, folder.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (how.err_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, how.err_fd, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, folder.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    pid_t pid = -1;
    EXPECT_EQ(posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Starts the tool with `args`, standard error to `err` and standard output
// as `out` says.
pid_t start(const std::vector<std::string>& args, Out out, const CaseFolder& folder,
            const std::string& stdout_path = "", const std::vector<std::string>& limits = {}) {
    int out_fd = -1;
    int pipe_ends[2] = {-1, -1};
    if (out == Out::full_device) {
        out_fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    } else if (out == Out::appended) {
        out_fd = ::open(stdout_path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    } else if (out == Out::closed_pipe) {
        // Nobody reads the pipe: its reading end is closed before the tool writes.
        EXPECT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
        out_fd = pipe_ends[1];
    }
    const pid_t pid = launch({args, out_fd, -1, limits}, folder);
    if (out_fd >= 0) ::close(out_fd);
    if (pipe_ends[0] >= 0) ::close(pipe_ends[0]);
    return pid;
}

// The wait status, or nothing when the tool was still running after 60 s
// (it is then killed). `usage` receives what it used.
std::optional<int> finish(pid_t pid, struct rusage* usage = nullptr) {
    for (int i = 0; i < 6000; ++i) {
        int status = 0;
        if (::wait4(pid, &status, WNOHANG, usage) == pid) return status;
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

// A path from the command line as a message shows it: cut after 240
// characters (the paths of these cases are ASCII).
std::string shown_path(const std::string& path) {
    return path.size() <= 240 ? path : path.substr(0, 240) + "…";
}

// New entries whose names start with a dot: the tool's temporary files,
// which it must never leave behind, whatever it was asked to write.
std::vector<std::string> temporaries_left(const std::map<std::string, std::string>& before,
                                          const std::map<std::string, std::string>& after) {
    std::vector<std::string> left;
    for (const auto& [path, what] : after) {
        if (before.count(path) == 0 && fs::path(path).filename().string().rfind('.', 0) == 0) {
            left.push_back(path);
        }
    }
    return left;
}

// Keeps the test names readable instead of a dump of the record's bytes.
void PrintTo(const BadInput& c, std::ostream* out) { *out << c.name; }
void PrintTo(const Accepted& c, std::ostream* out) { *out << c.name; }
void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(const BoundCase& c, std::ostream* out) { *out << c.name; }

class ReplayErrors : public ::testing::TestWithParam<BadInput> {};

TEST_P(ReplayErrors, RefusedWithOneLineAndStatus2) {
    const BadInput& c = GetParam();
    const CaseFolder folder(c.name);
    if (c.scenario) std::ofstream(folder.scenario, std::ios::binary) << *c.scenario;
    if (c.prepare != nullptr) {
        if (const std::string reason = c.prepare(folder.dir); !reason.empty()) GTEST_SKIP() << reason;
    }
    const auto before = snapshot(folder.dir);

    const std::optional<int> status = finish(start(folder.expand(c.args), c.out, folder,
                                                   folder.expand(c.stdout_path), c.limits));
    ASSERT_TRUE(status) << "still running after 60 s";
    ASSERT_TRUE(WIFEXITED(*status)) << "status " << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 2);

    if (c.out == Out::file) {
        EXPECT_EQ(read_all(folder.out), "");
    }
    const std::string err = read_all(folder.err);
    const std::string head =
        "brelvane-replay: " + shown_path(folder.expand(c.file)) + ": " + c.where + ": ";
    EXPECT_EQ(err.rfind(head, 0), 0u) << err.substr(0, 600);
    EXPECT_NE(err.find(c.what, head.size()), std::string::npos) << err.substr(0, 600);
    expect_one_line(err);
    // Whatever the input quotes, the line stays short (the cases' own paths
    // are short too).
    EXPECT_LT(err.size(), 1024u);
    const auto after = snapshot(folder.dir);
    EXPECT_EQ(touched(before, after, folder.expand(c.outputs)), std::vector<std::string>{});
    EXPECT_EQ(temporaries_left(before, after), std::vector<std::string>{});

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

// Waits up to 30 s for `ready`.
template <typename Ready>
bool wait_for(Ready ready) {
    for (int i = 0; i < 3000; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Whether the process sleeps in system call `number` (on descriptor `fd`,
// unless -1), as /proc/PID/syscall shows it.
bool blocked_in(pid_t pid, long number, long fd = -1) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long call = -1;
    std::string first;
    if (!(in >> call >> first)) return false;  // "running"
    return call == number && (fd < 0 || std::stol(first, nullptr, 16) == fd);
}

bool has_file_starting(const fs::path& dir, const std::string& prefix) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::error_code error;
        if (entry.path().filename().string().rfind(prefix, 0) == 0 && fs::file_size(entry, error) > 0) {
            return true;
        }
    }
    return false;
}

std::string signal_name(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }

// The test's own ends of pipes and fifos, closed when the case ends.
struct Ends {
    std::vector<int> fds;
    int add(int fd) {
        fds.push_back(fd);
        return fd;
    }
    ~Ends() {
        for (const int fd : fds) ::close(fd);
    }
};

// A pipe that holds all it can, so that a write to it waits.
void fill(int fd) {
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    const std::string page(4096, 'x');
    while (::write(fd, page.data(), page.size()) > 0) {
    }
    while (::write(fd, "x", 1) > 0) {
    }
    ::fcntl(fd, F_SETFL, 0);
}

// Ends a tool that a failed assertion left running.
struct Reaper {
    pid_t pid;
    ~Reaper() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

class ReplayStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(ReplayStops, WithOneLineAndTheirStatus) {
    const StopCase& c = GetParam();
    if (c.waits != Waits::playing && c.waits != Waits::playing_over_old_trace &&
        !std::ifstream("/proc/self/syscall")) {
        GTEST_SKIP() << "/proc/PID/syscall cannot be read here";
    }
    const CaseFolder folder(c.name);
    // Far longer than the test: a million frames.
    const std::string endless = R"({"frames": [{"repeat": 1000000}]})";
    std::ofstream(folder.scenario, std::ios::binary) << endless;
    const std::string trace = (folder.dir / "trace.jsonl").string();
    const std::string fifo = (folder.dir / "fifo").string();
    const std::string scenario = folder.scenario.string();
    Ends ends;
    Launch how{{scenario}};
    std::string file = scenario;
    std::function<bool(pid_t)> there;
    switch (c.waits) {
    case Waits::playing:
        there = [&](pid_t) { return fs::exists(folder.out) && fs::file_size(folder.out) > 0; };
        break;
    case Waits::playing_over_old_trace:
        old_trace(folder.dir);
        how.args = {"--trace", trace, scenario};
        there = [&](pid_t) { return has_file_starting(folder.dir, ".trace.jsonl."); };
        break;
    case Waits::on_full_stdout: {
        int pipe_ends[2];
        ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
        ends.add(pipe_ends[0]);
        how.out_fd = ends.add(pipe_ends[1]);
        there = [](pid_t pid) { return blocked_in(pid, SYS_write, 1); };
        break;
    }
    case Waits::on_unread_trace_fifo:
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        ends.add(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        how.args = {"--trace", fifo, scenario};
        there = [](pid_t pid) { return blocked_in(pid, SYS_write); };
        break;
    case Waits::opening_trace_fifo:
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        how.args = {"--trace", fifo, scenario};
        there = [](pid_t pid) { return blocked_in(pid, SYS_openat); };
        break;
    case Waits::opening_scenario_fifo:
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        how.args = {fifo};
        file = fifo;
        there = [](pid_t pid) { return blocked_in(pid, SYS_openat); };
        break;
    case Waits::looking_up_face: {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        const fs::path config = folder.dir / "fonts.conf";
        std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><include>" << fifo
                              << "</include></fontconfig>\n";
        how.environment = {"FONTCONFIG_FILE=" + config.string()};
        // The tool has started the look-up's process and waits for its answer.
        there = [](pid_t pid) { return blocked_in(pid, SYS_poll) || blocked_in(pid, SYS_ppoll); };
        break;
    }
    case Waits::reading_scenario_fifo: {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        const int writer = ends.add(::open(fifo.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_EQ(::write(writer, endless.data(), 10), 10);
        how.args = {fifo};
        file = fifo;
        there = [](pid_t pid) { return blocked_in(pid, SYS_read); };
        break;
    }
    }
    if (c.signals.size() > 1) {
        int pipe_ends[2];
        ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
        ends.add(pipe_ends[0]);
        how.err_fd = ends.add(pipe_ends[1]);
        fill(how.err_fd);
    }
    const auto before = snapshot(folder.dir);

    Reaper tool{launch(how, folder)};
    ASSERT_TRUE(wait_for([&] { return there(tool.pid); })) << "the tool never got there";
    ::kill(tool.pid, c.signals[0]);
    if (c.signals.size() > 1) {
        ASSERT_TRUE(wait_for([&] { return blocked_in(tool.pid, SYS_write, 2); }))
            << "the tool never came to write its message";
        ::kill(tool.pid, c.signals[1]);
    }
    const auto sent = std::chrono::steady_clock::now();
    const std::optional<int> status = finish(tool.pid);
    tool.pid = -1;
    ASSERT_TRUE(status) << "still running after 60 s";
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5));
    if (c.ended_by != 0) {
        ASSERT_TRUE(WIFSIGNALED(*status)) << "status " << *status;
        EXPECT_EQ(WTERMSIG(*status), c.ended_by);
    } else {
        ASSERT_TRUE(WIFEXITED(*status)) << "status " << *status;
        EXPECT_EQ(WEXITSTATUS(*status), c.status);
        const std::string err = read_all(folder.err);
        EXPECT_EQ(err, "brelvane-replay: " + file + ": " + c.where + ": stopped by " +
                           signal_name(c.signals[0]) + "\n");
    }
    // Standard output ends with a whole line, and the folder is as it was:
    // an old trace whole, no temporary file left.
    const std::string out = read_all(folder.out);
    EXPECT_TRUE(out.empty() || out.back() == '\n');
    const auto after = snapshot(folder.dir);
    EXPECT_EQ(touched(before, after, {}), std::vector<std::string>{});
    EXPECT_EQ(temporaries_left(before, after), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, ReplayStops, ::testing::ValuesIn(STOPS),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// Two Ctrl+C at once while `--trace FILE` is being written: the second comes
// before the run has left its frame, so its handler, not the run, removes the
// trace's temporary file. In a process of its own, which the signal ends.
TEST(ReplayTemporaries, TheSecondSignalRemovesTheTraceBeingWritten) {
    const CaseFolder folder("InterruptTwiceWritingTheTrace");
    const auto before = snapshot(folder.dir);
    EXPECT_EXIT(
        {
            replay::install_signal_handlers();
            const replay::TemporaryFile trace(folder.dir, ".trace.jsonl");
            ::raise(SIGINT);
            ::raise(SIGINT);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
    EXPECT_EQ(temporaries_left(before, snapshot(folder.dir)), std::vector<std::string>{});
}

// A run holds a temporary file for each output it writes, one after another:
// a slot released is there for the next, however many come.
TEST(ReplayTemporaries, EachOfFiveHeldInTurnGetsASlot) {
    for (int i = 0; i < 5; ++i) {
        const int slot = replay::hold_temporary("/tmp/.capture-" + std::to_string(i) + ".png.XXXXXX");
        EXPECT_GE(slot, 0) << "hold " << i + 1;
        replay::release_temporary(slot);
    }
}

class ReplayBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(ReplayBounds, EndWithOneLineAndWholeLines) {
    const BoundCase& c = GetParam();
    const CaseFolder folder(c.name);
    std::ofstream(folder.scenario, std::ios::binary) << c.scenario;
    const auto before = snapshot(folder.dir);

    struct rusage usage {};
    const std::optional<int> status =
        finish(launch({folder.expand(PLAIN), -1, -1, c.limits, c.environment}, folder), &usage);
    ASSERT_TRUE(status) << "still running after 60 s";
    ASSERT_TRUE(WIFEXITED(*status)) << "status " << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 2);
    const std::string err = read_all(folder.err);
    const std::string head = "brelvane-replay: " + folder.scenario.string() + ": " + c.where + ": ";
    EXPECT_EQ(err.rfind(head, 0), 0u) << err;
    EXPECT_NE(err.find(c.what, head.size()), std::string::npos) << err;
    expect_one_line(err);
    const std::string out = read_all(folder.out);
    EXPECT_EQ(out.empty(), !c.lines_before);
    EXPECT_TRUE(out.empty() || out.back() == '\n') << "a part of a line at the end";
    EXPECT_LT(usage.ru_maxrss / 1024, c.max_rss_mib * (SANITIZED ? 4 : 1));
    const auto after = snapshot(folder.dir);
    EXPECT_EQ(touched(before, after, {}), std::vector<std::string>{});
    EXPECT_EQ(temporaries_left(before, after), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Bounds, ReplayBounds, ::testing::ValuesIn(BOUNDS),
                         [](const ::testing::TestParamInfo<BoundCase>& info) { return info.param.name; });

// The whole trace's bound, at a size a test can reach: the line that would
// pass it is refused at its frame, and the lines before it stay whole (the
// trace is written through a link, so as a stream).
TEST(ReplayTraceBound, TheLineThatWouldPassItIsRefused) {
    const CaseFolder folder("TraceBound");
    const fs::path file = folder.dir / "trace.jsonl";
    std::ofstream(file) << "";
    link(file, folder.dir / "trace-link");
    replay::TraceOut trace((folder.dir / "trace-link").string(), 1000);
    const std::string line(299, 'l');  // 300 bytes with its newline
    for (int frame = 0; frame < 3; ++frame) trace.write_line(line, "frames[0]");
    try {
        trace.write_line(line, "frames[1]");
        ADD_FAILURE() << "the fourth line was written";
    } catch (const replay::ScenarioError& error) {
        EXPECT_EQ(error.where, "frames[1]");
        EXPECT_STREQ(error.what(), "the trace would pass 1000 bytes");
    }
    EXPECT_EQ(read_all(file), line + "\n" + line + "\n" + line + "\n");
}

TEST(ReplaySeed, MinusZeroIsZero) {
    EXPECT_EQ(replay::parse_scenario(R"({"seed": -0, "frames": [{}]})").seed, 0u);
}

// The largest document the limits let through, read under address-space
// limits from too little to start up to plenty: every run that starts ends
// with status 0, or with status 2 and one line, and at least one of them
// says it ran out of memory.
TEST(ReplayMemory, RunningOutIsOneLineAndStatus2) {
    if (SANITIZED) GTEST_SKIP() << "a sanitizer reserves more address space than these limits";
    const CaseFolder folder("RunningOutOfMemory");
    std::ofstream(folder.scenario, std::ios::binary) << with_values(replay::MAX_VALUES);
    int out_of_memory = 0;
    for (int mib = 32; mib <= 160; mib += 8) {
        const std::string limit = "--as=" + std::to_string(mib * 1024 * 1024);
        const Launch how{{"--trace", "/dev/null", folder.scenario.string()}, -1, -1, {limit}};
        const std::optional<int> status = finish(launch(how, folder));
        ASSERT_TRUE(status) << mib << " MiB: still running after 60 s";
        const std::string err = read_all(folder.err);
        const bool cannot_start = WIFEXITED(*status) && WEXITSTATUS(*status) == 127 &&
                                  err.find("error while loading shared libraries") != std::string::npos;
        if (cannot_start) continue;
        ASSERT_TRUE(WIFEXITED(*status)) << mib << " MiB: status " << *status << ": " << err;
        if (WEXITSTATUS(*status) == 0) {
            EXPECT_EQ(err, "") << mib << " MiB";
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(*status), 2) << mib << " MiB: " << err;
        expect_one_line(err);
        if (err.find("out of memory") != std::string::npos) ++out_of_memory;
    }
    EXPECT_GT(out_of_memory, 0);
}

// The trace and the captures get the permissions a file made by open(2)
// gets: 0666 less the umask.
struct ModeCase {
    const char* name;
    mode_t umask;
    mode_t mode;
};

const ModeCase MODES[] = {
    {"Umask022", 022, 0644},
    {"Umask077", 077, 0600},
    {"Umask002", 002, 0664},
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class ReplayModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ReplayModes, TraceAndCapturesTakeWhatTheUmaskLeaves) {
    const ModeCase& c = GetParam();
    const CaseFolder folder(c.name);
    std::ofstream(folder.scenario, std::ios::binary) << R"({"frames": [{"capture": true}]})";
    const fs::path trace = folder.dir / "trace.jsonl";
    const fs::path capture = folder.dir / "caps" / "frame-00000.png";
    const mode_t before = ::umask(c.umask);
    const pid_t pid = launch({{"--trace", trace.string(), "--captures", (folder.dir / "caps").string(),
                               folder.scenario.string()}},
                             folder);
    ::umask(before);
    const std::optional<int> status = finish(pid);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << read_all(folder.err);
    for (const fs::path& made : {trace, capture}) {
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_mode & 07777, c.mode) << made;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ReplayModes, ::testing::ValuesIn(MODES),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

// A trace written over a longer file is the new trace alone, whether the file
// is replaced or written through a link as a stream.
struct OverCase {
    const char* name;
    bool through_link;
};

const OverCase OVER[] = {{"Replaced", false}, {"ThroughALink", true}};

void PrintTo(const OverCase& c, std::ostream* out) { *out << c.name; }

class ReplayTraceOver : public ::testing::TestWithParam<OverCase> {};

TEST_P(ReplayTraceOver, ALongerFileIsLeftWithTheNewTraceAlone) {
    const OverCase& c = GetParam();
    const CaseFolder folder(c.name);
    std::ofstream(folder.scenario, std::ios::binary) << ONE_FRAME;
    const fs::path trace = folder.dir / "trace.jsonl";
    std::ofstream(trace) << std::string(100'000, '#');
    fs::path given = trace;
    if (c.through_link) {
        given = folder.dir / "trace-link";
        link(trace, given);
    }
    const std::optional<int> to_file = finish(launch({{"--trace", given.string(), folder.scenario.string()}}, folder));
    ASSERT_TRUE(to_file && WIFEXITED(*to_file) && WEXITSTATUS(*to_file) == 0) << read_all(folder.err);
    const std::optional<int> to_stdout = finish(launch({{folder.scenario.string()}}, folder));
    ASSERT_TRUE(to_stdout && WIFEXITED(*to_stdout) && WEXITSTATUS(*to_stdout) == 0);
    const std::string written = read_all(trace);
    EXPECT_EQ(written.find('#'), std::string::npos) << "the old file shows through";
    EXPECT_EQ(written, read_all(folder.out));
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1);
    EXPECT_EQ(fs::is_symlink(given), c.through_link);
}

INSTANTIATE_TEST_SUITE_P(Over, ReplayTraceOver, ::testing::ValuesIn(OVER),
                         [](const ::testing::TestParamInfo<OverCase>& info) { return info.param.name; });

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
    EXPECT_EQ(platform::shown(c.text), c.shown);
    EXPECT_EQ(platform::quote(c.text), "'" + c.shown + "'");
    EXPECT_EQ(platform::one_line(c.text), c.one_line);
}

INSTANTIATE_TEST_SUITE_P(Edges, ShownEscapes, ::testing::ValuesIn(ESCAPES),
                         [](const ::testing::TestParamInfo<Escape>& info) { return info.param.name; });

}  // namespace

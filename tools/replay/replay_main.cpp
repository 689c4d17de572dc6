// brelvane-replay [--trace FILE] [--captures DIR] SCENARIO.json
//
// Plays a scenario through the game's own frame function with no window and
// no real clock, writes one trace line per frame (to standard output or
// FILE) and, with --captures, the captured frames as PNG files. Any fault is
// one line "brelvane-replay: FILE: where: what" on standard error and exit
// status 2; success is exit status 0.
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "replay/runner.hpp"
#include "replay/scenario.hpp"

namespace {

constexpr int FAULT = 2;
constexpr std::string_view USAGE = "usage: brelvane-replay [--trace FILE] [--captures DIR] SCENARIO.json";

int report(const std::string& file, const std::string& where, const std::string& what) {
    std::cerr << "brelvane-replay: " << file << ": " << where << ": " << what << '\n';
    return FAULT;
}

struct CommandLine {
    std::optional<std::string> trace;
    std::optional<std::string> captures;
    std::string scenario;
};

// Throws ScenarioError with the argument at fault as `where`.
CommandLine read_command_line(int argc, char** argv) {
    CommandLine line;
    bool have_scenario = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string where = "argument " + std::to_string(i);
        if (arg == "--trace" || arg == "--captures") {
            if (i + 1 >= argc) throw replay::ScenarioError(where, arg + " needs a value; " + std::string(USAGE));
            std::optional<std::string>& slot = arg == "--trace" ? line.trace : line.captures;
            if (slot) throw replay::ScenarioError(where, arg + " given twice");
            slot = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw replay::ScenarioError(where, "unknown option '" + arg + "'; " + std::string(USAGE));
        } else if (have_scenario) {
            throw replay::ScenarioError(where, "only one scenario file, please; " + std::string(USAGE));
        } else {
            line.scenario = arg;
            have_scenario = true;
        }
    }
    if (!have_scenario) throw replay::ScenarioError("arguments", "no scenario file; " + std::string(USAGE));
    return line;
}

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine args;
    try {
        args = read_command_line(argc, argv);
    } catch (const replay::ScenarioError& error) {
        return report("command line", error.where, error.what());
    }
    const std::string& file = args.scenario;
    try {
        // A folder reads as an empty stream on some systems; refuse it plainly.
        const std::optional<std::string> text =
            std::filesystem::is_directory(file) ? std::nullopt : read_file(file);
        if (!text) return report(file, "file", "cannot read the scenario file");
        const replay::Scenario scenario = replay::parse_scenario(*text);

        std::optional<std::filesystem::path> captures;
        if (args.captures) {
            replay::prepare_capture_folder(*args.captures);
            captures = *args.captures;
        }
        std::ofstream trace_file;
        if (args.trace) {
            trace_file.open(*args.trace, std::ios::binary | std::ios::trunc);
            if (!trace_file) return report(file, "--trace", "cannot write '" + *args.trace + "'");
        }
        std::ostream& trace = args.trace ? static_cast<std::ostream&>(trace_file) : std::cout;
        replay::run_scenario(scenario, trace, captures);
        trace.flush();
        if (!trace) return report(file, "--trace", "writing the trace failed");
        return 0;
    } catch (const replay::ScenarioError& error) {
        return report(file, error.where, error.what());
    } catch (const platform::Error& error) {
        return report(file, "platform", error.what());
    } catch (const std::exception& error) {
        return report(file, "run", error.what());
    }
}

// SPDX-License-Identifier: MIT
// brelvane-replay [--trace FILE] [--captures DIR] SCENARIO.json
//
// Plays a scenario through the game's own frame function with no window and
// no real clock, writes one trace line per frame (to standard output or
// FILE) and, with --captures, the captured frames as PNG files. Any fault is
// one line "brelvane-replay: FILE: where: what" on standard error and exit
// status 2; SIGINT or SIGTERM stops the run with one such line and status
// 130 or 143; success is exit status 0.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "replay/output.hpp"
#include "replay/runner.hpp"
#include "replay/scenario.hpp"
#include "replay/shown.hpp"

namespace {

constexpr int FAULT = 2;
constexpr std::string_view USAGE = "usage: brelvane-replay [--trace FILE] [--captures DIR] SCENARIO.json";

int report(const std::string& file, const std::string& where, const std::string& what,
           int status = FAULT) {
    const std::string line =
        "brelvane-replay: " + replay::one_line(file) + ": " + replay::one_line(where) + ": " +
        replay::one_line(what) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return status;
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
            throw replay::ScenarioError(where, "unknown option " + replay::quote(arg) + "; " + std::string(USAGE));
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

}  // namespace

int main(int argc, char** argv) {
    replay::install_signal_handlers();
    CommandLine args;
    try {
        args = read_command_line(argc, argv);
    } catch (const replay::ScenarioError& error) {
        return report("command line", error.where, error.what());
    }
    const std::string& file = args.scenario;
    try {
        // Everything that can be checked is checked before any output is
        // made: the file, the scenario, its texts against the fonts, then
        // the outputs themselves.
        replay::FileId scenario_id;
        const std::string text = replay::read_scenario_file(file, scenario_id);
        const replay::Scenario scenario = replay::parse_scenario(text);
        replay::Stage stage;
        replay::check_setup_texts(scenario, stage);

        std::optional<replay::CaptureFolder> captures;
        if (args.captures) captures.emplace(*args.captures, scenario_id, scenario);
        std::optional<replay::TraceOut> trace;
        if (args.trace) {
            trace.emplace(*args.trace, scenario_id);
        } else {
            trace.emplace();
        }
        replay::run_scenario(scenario, stage, &*trace, captures ? &*captures : nullptr);
        trace->finish();
        return 0;
    } catch (const replay::Stopped& stop) {
        return report(file, stop.where, stop.what(), 128 + stop.signal);
    } catch (const replay::ScenarioError& error) {
        return report(file, error.where, error.what());
    } catch (const platform::Error& error) {
        return report(file, "platform", error.what());
    } catch (const std::exception& error) {
        return report(file, "run", error.what());
    }
}

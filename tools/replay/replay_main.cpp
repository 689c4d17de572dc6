// SPDX-License-Identifier: MIT
// brelvane-replay [--trace FILE] [--captures DIR] SCENARIO.json
//
// Plays a scenario through the game's own frame function with no window and
// no real clock, writes one trace line per frame (to standard output or
// FILE) and, with --captures, the captured frames as PNG files. Any fault is
// one line "brelvane-replay: FILE: where: what" on standard error and exit
// status 2; SIGINT or SIGTERM stops the run with one such line and status
// 130 or 143; success is exit status 0.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "replay/output.hpp"
#include "replay/runner.hpp"
#include "replay/scenario.hpp"
#include "platform/shown.hpp"

namespace {

constexpr int FAULT = 2;
constexpr std::string_view USAGE = "usage: brelvane-replay [--trace FILE] [--captures DIR] SCENARIO.json";

// FILE as a message shows it: a path from the command line, cut as such.
std::string shown_file(const std::string& file) {
    return platform::one_line(file, platform::SHOWN_PATH_LENGTH);
}

int report(const std::string& file, const std::string& where, const std::string& what,
           int status = FAULT) {
    const std::string line = "brelvane-replay: " + shown_file(file) + ": " +
                             platform::one_line(where) + ": " + platform::one_line(what) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return status;
}

// Memory held back for the last line: when an allocation fails, the first
// call of the handler gives it up so that the message saying so can still be
// made; the next one lets the failure through as std::bad_alloc.
char* memory_reserve = nullptr;
constexpr std::size_t MEMORY_RESERVE = 1 << 20;

void give_up_memory_reserve() {
    if (memory_reserve == nullptr) throw std::bad_alloc();
    delete[] memory_reserve;
    memory_reserve = nullptr;
}

// The line for running out of memory while even that line could not be
// made, made beforehand.
std::string last_words = "brelvane-replay: command line: run: out of memory\n";

// A standard descriptor that is closed is opened on /dev/null for reading
// (so writing to it still fails), so that no file the tool opens takes its
// number and receives a trace line or a message meant for it.
void hold_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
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
            throw replay::ScenarioError(where, "unknown option " + platform::quote(arg) + "; " + std::string(USAGE));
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

int run(int argc, char** argv) {
    CommandLine args;
    try {
        args = read_command_line(argc, argv);
    } catch (const replay::ScenarioError& error) {
        return report("command line", error.where, error.what());
    }
    const std::string& file = args.scenario;
    last_words = "brelvane-replay: " + shown_file(file) + ": run: out of memory\n";
    try {
        // Everything that can be checked is checked before any output is
        // made: the file, the scenario, its texts against the fonts, then
        // the outputs themselves.
        replay::FileId scenario_id;
        const std::string text = replay::read_scenario_file(file, scenario_id);
        const replay::Scenario scenario = replay::parse_scenario(text);
        replay::Stage stage;
        replay::check_setup_texts(scenario, stage);
        // A signal during that work stops the run before anything is made.
        replay::stop_if_asked("frames[0]");

        replay::Outputs outputs(args.trace, args.captures, scenario_id, scenario);
        replay::run_scenario(scenario, stage, &outputs.trace(), outputs.captures());
        outputs.finish();
        return 0;
    } catch (const replay::Stopped& stop) {
        return report(file, stop.where, stop.what(), 128 + stop.signal);
    } catch (const replay::ScenarioError& error) {
        return report(file, error.where, error.what());
    } catch (const platform::Error& error) {
        // The layer gives up a wait that a signal cut short (the font
        // look-up): the run was stopped.
        if (const int signal = replay::stop_signal()) {
            const replay::Stopped stop("frames[0]", signal);
            return report(file, stop.where, stop.what(), 128 + signal);
        }
        return report(file, "platform", error.what());
    } catch (const std::bad_alloc&) {
        return report(file, "run", "out of memory");
    } catch (const std::exception& error) {
        return report(file, "run", error.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    hold_standard_descriptors();
    // Under a tight enough limit even the reserve cannot be had: that too is
    // running out of memory, and ends as such.
    try {
        memory_reserve = new char[MEMORY_RESERVE];
        std::set_new_handler(give_up_memory_reserve);
        replay::install_signal_handlers();
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        (void)::write(2, last_words.data(), last_words.size());
        return FAULT;
    }
}

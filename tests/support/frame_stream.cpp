// SPDX-License-Identifier: MIT
#include "support/frame_stream.hpp"

#include <algorithm>
#include <optional>
#include <sstream>

#include "support/invariants.hpp"

namespace support {

namespace keys = platform::keys;
using platform::KeyCode;

namespace {

// Keys the game never names, so they must change nothing.
constexpr std::array<KeyCode, 10> UNNAMED{'q', 'e', 'z', '4', '0', '\r', '\t',
                                          keys::scancode_key(58),    // F1
                                          keys::scancode_key(90),    // Keypad 2
                                          keys::scancode_key(225)};  // Left Shift
// What the held table holds where no weight fills it.
constexpr KeyCode HELD_FILLER = 'q';

// A key the streams give as one the game does not use must be none of
// ACTIONS' keys: a new action on one of them is a build error here, not a
// random-play failure far from its cause.
constexpr bool unused_by_the_game(KeyCode key) { return !game::action_of_key(key).has_value(); }
static_assert(std::ranges::all_of(UNNAMED, unused_by_the_game), "a key in UNNAMED is an action's");
static_assert(unused_by_the_game(RARE_UNNAMED_KEY) && unused_by_the_game(HELD_FILLER) &&
                  unused_by_the_game(keys::KEYPAD_1),
              "a key the streams give as unused is an action's");

// A key by its action in the game's table, or one the game does not use.
struct Weighted {
    KeyCode key;
    int weight;
    constexpr Weighted(game::Action action, int w) : key(game::key_of(action)), weight(w) {}
    constexpr Weighted(KeyCode unnamed, int w) : key(unnamed), weight(w) {}
};
using game::Action;

// A table of 256 entries in which each key fills as many slots as its weight;
// the rest are filled with `filler`.
template <std::size_t N>
std::array<KeyCode, 256> spread(const std::array<Weighted, N>& weights, KeyCode filler) {
    std::array<KeyCode, 256> table{};
    std::size_t at = 0;
    for (const Weighted& w : weights) {
        for (int i = 0; i < w.weight && at < table.size(); ++i) table[at++] = w.key;
    }
    for (KeyCode key : UNNAMED) {
        for (int i = 0; i < 4 && at < table.size(); ++i) table[at++] = key;
    }
    while (at < table.size()) table[at++] = filler;
    return table;
}

// The last slot of the event table stands for the rare keys that end a run.
constexpr std::size_t RARE_SLOT = 255;

const std::array<KeyCode, 256>& event_table() {
    static const std::array<KeyCode, 256> table = spread(
        std::to_array<Weighted>({{Action::turn_up, 12}, {Action::turn_down, 12},
                                 {Action::turn_left, 12}, {Action::turn_right, 12},
                                 {Action::shop, 8}, {Action::buy, 28}, {Action::use_amulet, 2},
                                 {Action::level_1, 8}, {Action::level_2, 8}, {Action::level_3, 8},
                                 {Action::back, 14}, {Action::move_up, 3}, {Action::move_left, 3},
                                 {Action::move_down, 3}, {Action::move_right, 3},
                                 {keys::KEYPAD_1, 4}}),
        game::key_of(Action::fire));
    return table;
}

const std::array<KeyCode, 256>& held_table() {
    static const std::array<KeyCode, 256> table = spread(
        std::to_array<Weighted>({{Action::move_up, 24}, {Action::move_left, 24},
                                 {Action::move_down, 24}, {Action::move_right, 24},
                                 {Action::turn_up, 8}, {Action::turn_down, 8},
                                 {Action::turn_left, 8}, {Action::turn_right, 8},
                                 {Action::fire, 8}, {Action::level_1, 4}, {Action::shop, 4},
                                 {Action::buy, 4}, {Action::use_amulet, 4}, {Action::back, 4},
                                 {Action::quit, 4}, {keys::KEYPAD_1, 4}, {Action::level_2, 4}}),
        HELD_FILLER);
    return table;
}

platform::Event read_event(ByteSource& source) {
    const std::uint8_t slot = source.next();
    if (slot != RARE_SLOT) return key_down(event_table()[slot]);
    const std::uint8_t which = source.next();
    if (which < 32) return key_down(game::key_of(Action::quit));
    if (which < 48) return quit_event();
    return key_down(RARE_UNNAMED_KEY);
}

std::uint64_t read_step(ByteSource& source, int kind) {
    switch (kind) {
    case 0: return 1 + source.next() % 8;           // a burst of quick frames
    case 12:
    case 13: return 18 + source.next();             // a slow frame
    case 14: {                                      // a stall
        const unsigned high = source.next();
        return 274 + ((high << 8) | source.next()) % 16000;
    }
    case 15: return 1000 * (1 + source.next() % 60);  // the machine slept
    default: return 16 + static_cast<std::uint64_t>(kind & 1);  // 60 frames a second
    }
}

}  // namespace

FrameBytes read_frame(ByteSource& source) {
    const std::uint8_t head = source.next();
    constexpr std::array<int, 4> counts{0, 0, 1, 2};
    FrameBytes frame;
    frame.step_ms = read_step(source, head >> 4);
    for (int i = 0; i < counts[head & 3]; ++i) frame.toggled.push_back(held_table()[source.next()]);
    for (int i = 0; i < counts[(head >> 2) & 3]; ++i) frame.events.push_back(read_event(source));
    return frame;
}

std::span<const KeyCode> event_keys() { return event_table(); }
std::span<const KeyCode> held_keys() { return held_table(); }

PlayReport play(ByteSource& source, std::uint64_t max_frames, std::uint64_t seed,
                Picture picture) {
    PlayReport report;
    std::optional<Driver> driver;
    driver.emplace(seed, picture);
    InvariantChecker checker;
    std::vector<KeyCode> held;
    std::uint64_t now = 0;
    while (report.frames < max_frames && !source.exhausted()) {
        const FrameBytes frame = read_frame(source);
        for (KeyCode key : frame.toggled) {
            const auto at = std::find(held.begin(), held.end(), key);
            if (at == held.end()) {
                held.push_back(key);
            } else {
                held.erase(at);
            }
        }
        now += frame.step_ms;
        const game::Game& game = driver->game;
        const int level_before = game.current_level_num;
        const bool active_before = game.game_active_flag;
        const int amulets_before = game::shop_state.amulet_num;
        const game::Millis hit_before = game.hit_happened;

        const game::GameState updated = driver->frame(now, held, frame.events);
        ++report.frames;
        ++report.frames_by_state[static_cast<std::size_t>(updated)];
        if (std::string fault = checker.check(game, updated, frame.events, now); !fault.empty()) {
            std::ostringstream out;
            out << "frame " << report.frames << " of run " << report.runs << " (time " << now
                << " ms, events ";
            platform::PrintTo(frame.events, &out);
            out << ", state " << game::state_name(updated) << "): " << fault;
            report.violation = out.str();
            return report;
        }
        if (level_before == 0 && game.current_level_num != 0) ++report.level_starts;
        if (active_before && !game.game_active_flag) ++report.games_lost;
        if (game::shop_state.amulet_num > amulets_before) {
            report.amulets_bought += static_cast<std::uint64_t>(game::shop_state.amulet_num - amulets_before);
        }
        if (game.hit_happened != hit_before && game.game_active_flag) ++report.hits_survived;
        report.best_score = std::max(report.best_score, game.score_num);
        report.most_hp = std::max(report.most_hp, game::shop_state.hp_num);

        if (!game.running) {
            // The real game would exit here; the next run is a fresh process.
            driver.reset();
            driver.emplace(seed + report.runs, picture);
            checker.restart();
            held.clear();
            now = 0;
            ++report.runs;
        }
    }
    return report;
}

}  // namespace support

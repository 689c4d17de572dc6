// SPDX-License-Identifier: MIT
// Frames made from a stream of bytes: random play draws the bytes from a
// seeded engine, the fuzz target takes them from its input. Both then drive
// the real loop through `Driver` and check every frame, so a byte string that
// the fuzzer finds can be replayed as random play would have made it.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "support/headless.hpp"

namespace support {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint8_t next() = 0;
    // No more bytes of its own; `next` then answers 0.
    virtual bool exhausted() const = 0;
};

class SeededBytes final : public ByteSource {
public:
    explicit SeededBytes(std::uint64_t seed) : engine_(seed) {}
    std::uint8_t next() override { return static_cast<std::uint8_t>(engine_() >> 56); }
    bool exhausted() const override { return false; }

private:
    std::mt19937_64 engine_;
};

class InputBytes final : public ByteSource {
public:
    explicit InputBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint8_t next() override { return pos_ < bytes_.size() ? bytes_[pos_++] : 0; }
    bool exhausted() const override { return pos_ >= bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// One frame's input: the clock step since the frame before, the keys that
// change between held and released, and the events in order of arrival.
struct FrameBytes {
    std::uint64_t step_ms = 16;
    std::vector<platform::KeyCode> toggled;
    std::vector<platform::Event> events;
};

// Reads one frame from the source. Steps run from 1 ms to about a minute;
// key-downs come from every key the game names and from some it does not,
// Escape and quit rarely so that a run gets deep into a game.
FrameBytes read_frame(ByteSource& source);

// The key of the rare slot that names nothing the game uses (checked against
// game::ACTIONS where the stream is built).
constexpr platform::KeyCode RARE_UNNAMED_KEY = 'm';

// The keys the decoder can produce, for tests that want them all seen.
std::span<const platform::KeyCode> event_keys();
std::span<const platform::KeyCode> held_keys();

struct PlayReport {
    std::uint64_t frames = 0;
    std::uint64_t runs = 1;  // a quit or Escape ends a run; the next starts afresh
    std::array<std::uint64_t, game::STATE_COUNT> frames_by_state{};  // indexed by game::GameState
    std::uint64_t level_starts = 0;
    std::uint64_t games_lost = 0;
    std::uint64_t amulets_bought = 0;
    std::uint64_t hits_survived = 0;
    int best_score = 0;
    int most_hp = 0;
    std::string violation;  // the first broken rule, with its frame
};

// Plays up to `max_frames` frames (stopping early when the source is
// exhausted), checking every frame; stops at the first violation.
PlayReport play(ByteSource& source, std::uint64_t max_frames, std::uint64_t seed = 1,
                Picture picture = Picture::full);

}  // namespace support

// SPDX-License-Identifier: MIT
// The game's pseudo-random source: one engine for the run.
//
// Draws use only the engine's raw 64-bit output (whose sequence the C++
// standard fixes for std::mt19937_64), never the standard distributions, whose
// algorithms differ between libraries: the same seed gives the same game with
// any conforming compiler.
#pragma once

#include <cstdint>
#include <random>
#include <span>

namespace platform {

struct Random {
    std::mt19937_64 engine;
};

// Seeded from the system's entropy, so every run differs.
Random random_from_entropy();
Random random_from_seed(std::uint64_t seed);

// A whole number in [0, bound), without modulo bias (rejection of the
// incomplete last block of the engine's range).
std::uint64_t uniform_below(Random& random, std::uint64_t bound);

// A whole number in [low, high], both ends included.
std::int64_t uniform_int(Random& random, std::int64_t low, std::int64_t high);

// The index of one weight, chosen with probability weight / sum of weights.
std::size_t weighted_choice(Random& random, std::span<const int> weights);

}  // namespace platform

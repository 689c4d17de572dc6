// SPDX-License-Identifier: MIT
#include "platform/random.hpp"

#include <limits>
#include <numeric>
#include <stdexcept>

namespace platform {

Random random_from_entropy() {
    std::random_device device;
    const std::uint64_t seed = (std::uint64_t{device()} << 32) ^ device();
    return random_from_seed(seed);
}

Random random_from_seed(std::uint64_t seed) { return Random{std::mt19937_64(seed)}; }

std::uint64_t uniform_below(Random& random, std::uint64_t bound) {
    if (bound == 0) throw std::invalid_argument("uniform_below needs a positive bound");
    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    // Values at or above `limit` would favour the low residues; draw again.
    const std::uint64_t limit = top - (top % bound + 1) % bound;
    std::uint64_t value = random.engine();
    while (value > limit) value = random.engine();
    return value % bound;
}

std::int64_t uniform_int(Random& random, std::int64_t low, std::int64_t high) {
    if (high < low) throw std::invalid_argument("uniform_int needs low <= high");
    // Worked in unsigned 64-bit arithmetic: `high - low` overflows a signed
    // type for wide ranges, and the full range has 2^64 values, which wraps
    // the count to 0.
    const auto span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) + 1;
    const std::uint64_t offset = span == 0 ? random.engine() : uniform_below(random, span);
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + offset);
}

std::size_t weighted_choice(Random& random, std::span<const int> weights) {
    const int total = std::accumulate(weights.begin(), weights.end(), 0);
    if (total <= 0) throw std::invalid_argument("weighted_choice needs a positive total");
    auto pick = static_cast<int>(uniform_below(random, static_cast<std::uint64_t>(total)));
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (pick < weights[i]) return i;
        pick -= weights[i];
    }
    return weights.size() - 1;
}

}  // namespace platform

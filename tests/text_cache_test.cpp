// SPDX-License-Identifier: MIT
// Text images kept from frame to frame must change nothing a player sees:
// the same play, drawn with the cache and with every text rendered anew,
// gives the same picture in every frame.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/hooks/hooks.hpp"
#include "support/frame_stream.hpp"
#include "support/headless.hpp"
#include "support/pixels.hpp"

namespace {

struct RecordedFrame {
    std::uint64_t time;
    std::vector<platform::KeyCode> held;
    std::vector<platform::Event> events;
};

// A seeded stretch of play, with the held keys worked out from the toggles.
std::vector<RecordedFrame> record_play(std::uint64_t seed, std::size_t count) {
    support::SeededBytes bytes(seed);
    std::vector<RecordedFrame> frames;
    std::set<platform::KeyCode> held;
    std::uint64_t now = 0;
    while (frames.size() < count) {
        support::FrameBytes frame = support::read_frame(bytes);
        for (platform::KeyCode key : frame.toggled) {
            if (!held.erase(key)) held.insert(key);
        }
        std::erase_if(frame.events, [](const platform::Event& event) {
            return event.kind == platform::Event::Kind::quit ||
                   event.key == platform::keys::ESCAPE;
        });
        now += frame.step_ms;
        frames.push_back({now, {held.begin(), held.end()}, frame.events});
    }
    return frames;
}

// FNV-1a over the picture: a fingerprint per frame keeps the comparison of a
// long run small in memory.
std::uint64_t fingerprint(const std::vector<std::uint32_t>& pixels) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint32_t pixel : pixels) {
        hash = (hash ^ pixel) * 1099511628211ull;
    }
    return hash;
}

struct Played {
    std::vector<std::uint64_t> pictures;
    std::set<game::GameState> states;
};

Played play(const std::vector<RecordedFrame>& frames, bool cache_texts) {
    support::Driver driver(7);
    platform::set_text_cache(driver.screen, cache_texts);
    Played played;
    for (const RecordedFrame& frame : frames) {
        played.states.insert(driver.frame(frame.time, frame.held, frame.events));
        played.pictures.push_back(fingerprint(platform::pixels(driver.screen)));
    }
    return played;
}

TEST(TextCache, EveryFrameMatchesRenderingAnew) {
    const std::vector<RecordedFrame> frames = record_play(2024, 1000);
    const Played cached = play(frames, true);
    const Played fresh = play(frames, false);
    // The run must show every screen, or it would prove little.
    EXPECT_EQ(cached.states.size(), game::STATE_COUNT);
    ASSERT_EQ(cached.pictures.size(), fresh.pictures.size());
    for (std::size_t i = 0; i < cached.pictures.size(); ++i) {
        ASSERT_EQ(cached.pictures[i], fresh.pictures[i])
            << "frame " << i << " at t " << frames[i].time << " differs between cached and fresh texts";
    }
}

TEST(TextCache, ImagesOfOneFrameStayValidTogether) {
    platform::Frame frame = support::cleared_frame();
    const game::Fonts& fonts = support::fonts();
    const platform::TextImage& first = frame.text_image(fonts.tiny_font, "HP: 1/10", support::RED);
    const platform::TextImage& second = frame.text_image(fonts.small_font, "HP: 1/10", support::RED);
    const platform::TextImage& third = frame.text_image(fonts.tiny_font, "HP: 1/10", support::YELLOW);
    EXPECT_NE(&first, &second) << "the font is part of the key";
    EXPECT_NE(&first, &third) << "the colour is part of the key";
    EXPECT_EQ(&first, &frame.text_image(fonts.tiny_font, "HP: 1/10", support::RED));
    EXPECT_GT(first.width(), 0);
    EXPECT_GT(second.width(), first.width());
}

}  // namespace

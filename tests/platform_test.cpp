// SPDX-License-Identifier: MIT
// The platform layer: pixel rounding, the drawing primitives on a real
// offscreen frame, event translation through SDL's own queue, the key
// snapshot, key names and the random source.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/hooks/hooks.hpp"
#include "platform/platform.hpp"
#include "platform/random.hpp"
#include "support/headless.hpp"
#include "support/pixels.hpp"
#include "support/private_dir.hpp"

namespace {

using platform::Color;
using support::cleared_frame;
using platform::Event;
using platform::Frame;
using platform::KeyCode;
namespace keys = platform::keys;

using support::all_pixels;
using support::WHITE;

// ---------------------------------------------------------------------------
// Rounding of real-number rectangles.

struct SpanCase {
    const char* name;
    double start;
    double size;
    int first;  // first covered pixel
    int count;  // covered pixels
};

// Both edges are floored: the box covers [floor(start), floor(start + size)).
const SpanCase SPAN_CASES[] = {
    {"whole", 10, 5, 10, 5},
    {"zero_size", 10, 0, 10, 0},
    {"half_start", 10.5, 5, 10, 5},
    {"just_below_whole", 9.999, 5, 9, 5},
    {"fraction_start_and_size", 3.9, 2.5, 3, 3},
    {"fraction_size_same_pixel", 3.1, 0.5, 3, 0},
    {"fraction_size_crosses_pixel", 3.7, 0.5, 3, 1},
    {"fractional_size", 3, 2.5, 3, 2},
    {"negative_whole", -2, 5, -2, 5},
    {"negative_fraction", -2.5, 5, -3, 5},
    {"negative_fraction_size", -0.5, 1.25, -1, 1},
    {"straddles_zero", -0.25, 0.5, -1, 1},
    {"enemy_bullet_low", 599.75, 15, 599, 15},
    {"level3_white_step", 4.5, 40, 4, 40},
};

class PixelSpanTest : public ::testing::TestWithParam<SpanCase> {};

TEST_P(PixelSpanTest, FloorsBothEdges) {
    const SpanCase& c = GetParam();
    const platform::PixelSpan span = platform::pixel_span(c.start, c.size);
    EXPECT_EQ(span.start, c.first);
    EXPECT_EQ(span.size, c.count);
}

void PrintTo(const SpanCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Table, PixelSpanTest, ::testing::ValuesIn(SPAN_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct FillCase {
    const char* name;
    double x, y, w, h;
    int left, top, right, bottom;  // covered pixels: [left, right) x [top, bottom)
};

const FillCase FILL_CASES[] = {
    {"whole", 100, 100, 5, 15, 100, 100, 105, 115},
    {"fractional_start", 100.5, 200.25, 5, 15, 100, 200, 105, 215},
    {"fractional_size", 50.2, 60.9, 2.5, 3.5, 50, 60, 52, 64},
    {"negative_start_clipped", -2.5, -7.75, 5, 15, 0, 0, 2, 7},
    {"past_right_and_bottom", 797.5, 590.5, 5, 15, 797, 590, 800, 600},
    {"thinner_than_a_pixel", 300.1, 300.1, 0.3, 0.3, 300, 300, 300, 300},
};

class FillRectTest : public ::testing::TestWithParam<FillCase> {};

// The pixels drawn are exactly those that the rounding rule names, and no
// neighbour is touched.
TEST_P(FillRectTest, CoversExactlyTheRoundedPixels) {
    const FillCase& c = GetParam();
    Frame frame = cleared_frame();
    frame.fill_rect(WHITE, c.x, c.y, c.w, c.h);
    const auto across = platform::pixel_span(c.x, c.w);
    const auto down = platform::pixel_span(c.y, c.h);
    // The rule and the expected box in the table must agree before the pixels are read.
    ASSERT_EQ(std::max(across.start, 0), c.left);
    ASSERT_EQ(std::min(across.start + across.size, 800), std::max(c.right, c.left));
    ASSERT_EQ(std::max(down.start, 0), c.top);
    ASSERT_EQ(std::min(down.start + down.size, 600), std::max(c.bottom, c.top));
    const int w = std::max(c.right - c.left, 0);
    const int h = std::max(c.bottom - c.top, 0);
    EXPECT_EQ(support::box_mismatches(frame, WHITE, c.left, c.top, w, h, 4), 0);
}

void PrintTo(const FillCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Table, FillRectTest, ::testing::ValuesIn(FILL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Outline, translucent panel and text.

TEST(OutlineRect, BorderOfTwoPixelsInsideTheRectangle) {
    Frame frame = cleared_frame();
    constexpr int x = 230, y = 180, w = 40, h = 60, line = 2;
    frame.outline_rect(WHITE, x, y, w, h, line);
    int mismatches = 0;
    for (int py = y - 3; py < y + h + 3; ++py) {
        for (int px = x - 3; px < x + w + 3; ++px) {
            const bool in_rect = px >= x && px < x + w && py >= y && py < y + h;
            const bool in_hole =
                px >= x + line && px < x + w - line && py >= y + line && py < y + h - line;
            const bool border = in_rect && !in_hole;
            if ((platform::pixel(frame, px, py) == WHITE) != border) ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

struct PanelCase {
    const char* name;
    Color under;
    std::uint8_t alpha;
};

const PanelCase PANEL_CASES[] = {
    {"shop_panel_over_white", {255, 255, 255}, 220},
    {"tip_panel_over_white", {255, 255, 255}, 200},
    {"over_pink", {255, 192, 203}, 220},
    {"half", {255, 255, 255}, 128},
    {"clear", {255, 255, 0}, 0},
    {"opaque", {255, 255, 255}, 255},
};

class PanelTest : public ::testing::TestWithParam<PanelCase> {};

// Black at alpha a over a channel c leaves c * (255 - a) / 255.
TEST_P(PanelTest, BlendsBlackOverTheFrame) {
    const PanelCase& c = GetParam();
    Frame frame = cleared_frame();
    frame.fill_rect(c.under, 0, 0, 800, 600);
    frame.translucent_panel(500, 400, c.alpha, 150, 100);
    const auto blended = [&](std::uint8_t channel) {
        return channel * (255.0 - c.alpha) / 255.0;
    };
    for (const auto& [px, py] : {std::pair{150, 100}, std::pair{400, 300}, std::pair{649, 499}}) {
        const Color got = platform::pixel(frame, px, py);
        EXPECT_NEAR(got.r, blended(c.under.r), 1.0) << px << "," << py;
        EXPECT_NEAR(got.g, blended(c.under.g), 1.0) << px << "," << py;
        EXPECT_NEAR(got.b, blended(c.under.b), 1.0) << px << "," << py;
    }
    for (const auto& [px, py] : {std::pair{149, 100}, std::pair{650, 300}, std::pair{400, 99},
                                 std::pair{400, 500}}) {
        EXPECT_EQ(platform::pixel(frame, px, py), c.under) << px << "," << py;
    }
}

void PrintTo(const PanelCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Table, PanelTest, ::testing::ValuesIn(PANEL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A striped ground, so that a text drawn in any colour would show.
void stripes(Frame& frame) {
    for (int band = 0; band < 600; band += 20) {
        frame.fill_rect(band % 40 == 0 ? Color{10, 20, 30} : Color{200, 100, 50}, 0, band, 800, 20);
    }
}

TEST(Text, EmptyTextIsZeroWideAndDrawsNothing) {
    Frame frame = cleared_frame();
    stripes(frame);
    const std::vector<Color> before = all_pixels(frame);
    for (const platform::Font* font :
         {&support::fonts().title_font, &support::fonts().font, &support::fonts().small_font,
          &support::fonts().tiny_font}) {
        EXPECT_EQ(font->measure("").first, 0);
        const platform::TextImage image = frame.render_text(*font, "", WHITE);
        EXPECT_EQ(image.width(), 0);
        frame.draw_text(image, 0, 0);
        frame.draw_text(image, 400, 300);
    }
    EXPECT_TRUE(all_pixels(frame) == before);

    // The same frame does show a text that is not empty, where it is placed.
    const platform::TextImage word = frame.render_text(support::fonts().small_font, "Score", WHITE);
    EXPECT_GT(word.width(), 0);
    EXPECT_EQ(word.width(), support::fonts().small_font.measure("Score").first);
    frame.draw_text(word, 10, 10);
    const std::vector<Color> after = all_pixels(frame);
    int changed_inside = 0;
    int changed_outside = 0;
    for (int py = 0; py < 600; ++py) {
        for (int px = 0; px < 800; ++px) {
            if (after[py * 800 + px] == before[py * 800 + px]) continue;
            const bool inside =
                px >= 10 && px < 10 + word.width() && py >= 10 && py < 10 + word.height();
            ++(inside ? changed_inside : changed_outside);
        }
    }
    EXPECT_GT(changed_inside, 0);
    EXPECT_EQ(changed_outside, 0);
}

// A file that is no face fails as the library's own opening of it failed,
// whether its bytes were held (a file of junk) or were left for the library
// to open from the path (an empty file, a folder, a device): after the same
// one-line start, an empty file gives the junk's reason. A folder or a device
// gives it too, or, from SDL 2.28 on, which refuses to open what is no
// regular file, SDL's own refusal naming it. A file that is not there says
// so instead.
TEST(Text, AFileThatIsNoFaceFailsForTheSameReasonHeldOrNot) {
    support::layer();
    const support::PrivateDir dir("platform_test-");
    const std::filesystem::path junk = dir.path() / "junk.ttf";
    std::ofstream(junk) << std::string(4096, 'x');
    const std::filesystem::path empty = dir.path() / "empty.ttf";
    std::ofstream{empty};
    const std::filesystem::path folder = dir.path() / "folder.ttf";
    std::filesystem::create_directory(folder);
    const auto reason = [](const std::string& path) -> std::string {
        try {
            const platform::Font font(platform::FaceFile(path), 20);
        } catch (const platform::Error& failure) {
            const std::string said = failure.what();
            const std::string start = "cannot open font '" + path + "': ";
            EXPECT_EQ(said.substr(0, start.size()), start);
            return said.substr(std::min(start.size(), said.size()));
        }
        ADD_FAILURE() << path << " opened as a font";
        return "";
    };
    const std::string refused = reason(junk.string());
    EXPECT_FALSE(refused.empty());
    EXPECT_EQ(reason(empty.string()), refused);
    for (const std::string& path : {folder.string(), std::string("/dev/null")}) {
        const std::string said = reason(path);
        EXPECT_TRUE(said == refused || said.find(path) != std::string::npos) << path << ": " << said;
    }
    const std::string missing = (dir.path() / "missing.ttf").string();
    const std::string not_there = reason(missing);
    EXPECT_NE(not_there, refused);
    EXPECT_NE(not_there.find(missing), std::string::npos) << not_there;
}

// ---------------------------------------------------------------------------
// Event translation through the real SDL queue.

struct Raw {
    enum class Kind { key_down, key_repeat, quit, key_up, mouse_motion };
    Kind kind;
    KeyCode key = 0;
};

struct EventCase {
    const char* name;
    std::vector<Raw> queued;
    std::vector<Event> expected;
};

Event down(KeyCode key) { return {Event::Kind::key_down, key}; }
const Event QUIT{Event::Kind::quit, 0};

const EventCase EVENT_CASES[] = {
    {"nothing_queued", {}, {}},
    {"first_press_kept", {{Raw::Kind::key_down, keys::SPACE}}, {down(keys::SPACE)}},
    {"repeat_dropped", {{Raw::Kind::key_repeat, keys::SPACE}}, {}},
    {"quit_kept", {{Raw::Kind::quit}}, {QUIT}},
    {"key_up_dropped", {{Raw::Kind::key_up}}, {}},
    {"mouse_dropped", {{Raw::Kind::mouse_motion}}, {}},
    {"held_space_gives_one_press",
     {{Raw::Kind::key_down, keys::SPACE},
      {Raw::Kind::key_repeat, keys::SPACE},
      {Raw::Kind::key_repeat, keys::SPACE},
      {Raw::Kind::key_up}},
     {down(keys::SPACE)}},
    {"order_kept",
     {{Raw::Kind::key_down, keys::NUM_1},
      {Raw::Kind::mouse_motion},
      {Raw::Kind::key_repeat, keys::NUM_1},
      {Raw::Kind::quit},
      {Raw::Kind::key_down, keys::UP},
      {Raw::Kind::key_up},
      {Raw::Kind::key_down, keys::ESCAPE},
      {Raw::Kind::key_down, keys::KEYPAD_1}},
     {down(keys::NUM_1), QUIT, down(keys::UP), down(keys::ESCAPE), down(keys::KEYPAD_1)}},
};

void queue(const Raw& raw) {
    switch (raw.kind) {
    case Raw::Kind::key_down: platform::inject_key_down(raw.key, false); break;
    case Raw::Kind::key_repeat: platform::inject_key_down(raw.key, true); break;
    case Raw::Kind::quit: platform::inject_event(platform::InjectedEvent::quit); break;
    case Raw::Kind::key_up: platform::inject_event(platform::InjectedEvent::key_up); break;
    case Raw::Kind::mouse_motion: platform::inject_event(platform::InjectedEvent::mouse_motion); break;
    }
}

class EventTranslationTest : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventTranslationTest, KeepsQuitAndFirstPressesInOrder) {
    const EventCase& c = GetParam();
    support::layer();
    platform::poll_events();  // whatever earlier cases left behind
    for (const Raw& raw : c.queued) queue(raw);
    EXPECT_EQ(platform::poll_events(), c.expected);
    // Taken off the queue: a second call has nothing left.
    EXPECT_TRUE(platform::poll_events().empty());
}

void PrintTo(const EventCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Table, EventTranslationTest, ::testing::ValuesIn(EVENT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Held keys and key names.

TEST(KeySnapshot, AnswersOnlyForHeldKeys) {
    const platform::KeySnapshot none{};
    const platform::KeySnapshot some{{keys::W, keys::D, keys::SPACE}};
    struct Case {
        KeyCode key;
        bool held_in_some;
    };
    const Case cases[] = {{keys::W, true},  {keys::D, true},   {keys::SPACE, true},
                          {keys::S, false}, {keys::A, false},  {keys::UP, false},
                          {keys::KEYPAD_1, false}, {'W', false}};
    for (const Case& c : cases) {
        EXPECT_EQ(some.is_held(c.key), c.held_in_some) << platform::key_name(c.key);
        EXPECT_FALSE(none.is_held(c.key)) << platform::key_name(c.key);
    }
}

TEST(KeyNames, SdlNamesMapToTheGamesKeyCodes) {
    support::layer();
    struct Case {
        const char* name;
        std::optional<KeyCode> key;
    };
    const Case cases[] = {
        {"Space", keys::SPACE}, {"Keypad 1", keys::KEYPAD_1}, {"W", keys::W},
        {"Up", keys::UP},       {"Escape", keys::ESCAPE},     {"1", keys::NUM_1},
        {"Left", keys::LEFT},   {"NoSuchKey", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::key_from_name(c.name), c.key) << c.name;
        if (c.key) {
            EXPECT_EQ(platform::key_name(*c.key), c.name);
        }
    }
    // A keypad digit and a main-row digit are different keys.
    EXPECT_NE(platform::key_from_name("Keypad 1"), platform::key_from_name("1"));
}

// ---------------------------------------------------------------------------
// The random source.

// Counts within 5 standard deviations of the binomial expectation; with a
// fixed seed the draws are the same on every run, so this cannot flake.
double tolerance(double draws, double p) { return 5.0 * std::sqrt(draws * p * (1.0 - p)); }

struct RangeCase {
    std::int64_t low;
    std::int64_t high;
};

TEST(RandomUniformInt, CoversBothEndsEvenly) {
    const RangeCase ranges[] = {{0, 9}, {-5, 5}, {0, 760}, {-3, -1}, {7, 7}, {0, 1}};
    platform::Random random = platform::random_from_seed(2024);
    for (const RangeCase& r : ranges) {
        const auto span = static_cast<std::size_t>(r.high - r.low + 1);
        const std::size_t draws = span * 200;
        std::map<std::int64_t, std::size_t> counts;
        for (std::size_t i = 0; i < draws; ++i) ++counts[platform::uniform_int(random, r.low, r.high)];
        EXPECT_EQ(counts.begin()->first, r.low) << r.low << ".." << r.high;
        EXPECT_EQ(counts.rbegin()->first, r.high) << r.low << ".." << r.high;
        EXPECT_EQ(counts.size(), span) << r.low << ".." << r.high;
        const double p = 1.0 / static_cast<double>(span);
        for (const auto& [value, count] : counts) {
            EXPECT_NEAR(static_cast<double>(count), static_cast<double>(draws) * p,
                        tolerance(static_cast<double>(draws), p))
                << value << " in " << r.low << ".." << r.high;
        }
    }
}

// Ranges wider than a signed 64-bit difference can hold, up to all 2^64 values.
TEST(RandomUniformInt, WideRangesStayInsideAndReachBothHalves) {
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const RangeCase ranges[] = {{min, max}, {min, 0}, {-1, max}, {min + 1, max - 1}};
    platform::Random random = platform::random_from_seed(5);
    for (const RangeCase& r : ranges) {
        // The middle of the range, worked out without overflow.
        const std::int64_t middle = r.low / 2 + r.high / 2;
        int below_middle = 0;
        int above_middle = 0;
        for (int i = 0; i < 256; ++i) {
            const std::int64_t value = platform::uniform_int(random, r.low, r.high);
            ASSERT_GE(value, r.low);
            ASSERT_LE(value, r.high);
            below_middle += value < middle;
            above_middle += value > middle;
        }
        // Each half holds about 128 of 256 draws; 5 standard deviations is 40.
        EXPECT_NEAR(below_middle, 128, 40) << r.low << ".." << r.high;
        EXPECT_NEAR(above_middle, 128, 40) << r.low << ".." << r.high;
    }
}

struct WeightCase {
    const char* name;
    std::vector<int> weights;
};

const WeightCase WEIGHT_CASES[] = {
    {"level1", {4, 1, 1, 4}},
    {"level2", {3, 2, 2, 3}},
    {"level3", {2, 3, 3, 2}},
    {"zeros_between", {0, 3, 0, 1, 0}},
    {"zero_last", {5, 0}},
    {"zero_first", {0, 5}},
    {"single", {1}},
};

class WeightedChoiceTest : public ::testing::TestWithParam<WeightCase> {};

TEST_P(WeightedChoiceTest, FollowsTheWeightsAndNeverPicksZero) {
    const std::vector<int>& weights = GetParam().weights;
    int total = 0;
    for (int w : weights) total += w;
    constexpr std::size_t draws = 40000;
    platform::Random random = platform::random_from_seed(77);
    std::vector<std::size_t> counts(weights.size(), 0);
    for (std::size_t i = 0; i < draws; ++i) {
        const std::size_t index = platform::weighted_choice(random, weights);
        ASSERT_LT(index, weights.size());
        ++counts[index];
    }
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const double p = static_cast<double>(weights[i]) / total;
        if (weights[i] == 0) {
            EXPECT_EQ(counts[i], 0u) << "index " << i;
        } else {
            EXPECT_NEAR(static_cast<double>(counts[i]), draws * p, tolerance(draws, p) + 0.5)
                << "index " << i;
        }
    }
}

void PrintTo(const WeightCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Table, WeightedChoiceTest, ::testing::ValuesIn(WEIGHT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Golden draws, fixed once from these seeds: the draws are a function of the
// engine's raw output alone, whose sequence the C++ standard fixes for
// std::mt19937_64, so they are the same with any standard library. Each row is
// one round of a draw from 0..760 (an enemy's x), one from -5..5 and one
// weighted choice over level 1's weights 4, 1, 1, 4.
struct DrawRound {
    std::int64_t x;
    std::int64_t small;
    std::size_t kind;
};

struct GoldenDraws {
    std::uint64_t seed;
    std::array<DrawRound, 6> rounds;
};

const GoldenDraws GOLDEN_DRAWS[] = {
    {1, {{{328, -4, 0}, {315, -1, 3}, {40, -1, 3}, {716, -2, 0}, {463, 1, 0}, {722, 2, 0}}}},
    {42, {{{307, -5, 0}, {530, 0, 3}, {209, 1, 0}, {173, 0, 0}, {655, -5, 3}, {548, 4, 0}}}},
    {987654321, {{{76, -5, 0}, {752, 2, 2}, {535, -5, 3}, {563, 2, 3}, {658, 4, 1}, {418, -2, 0}}}},
};

TEST(RandomSeed, FixedSeedGivesTheGoldenDraws) {
    const int level1_weights[] = {4, 1, 1, 4};
    for (const GoldenDraws& golden : GOLDEN_DRAWS) {
        platform::Random random = platform::random_from_seed(golden.seed);
        for (std::size_t i = 0; i < golden.rounds.size(); ++i) {
            SCOPED_TRACE("seed " + std::to_string(golden.seed) + ", round " + std::to_string(i));
            EXPECT_EQ(platform::uniform_int(random, 0, 760), golden.rounds[i].x);
            EXPECT_EQ(platform::uniform_int(random, -5, 5), golden.rounds[i].small);
            EXPECT_EQ(platform::weighted_choice(random, level1_weights), golden.rounds[i].kind);
        }
        // None of these bounds is near 2^64, so no raw output was refused:
        // each draw took exactly one.
        std::mt19937_64 raw(golden.seed);
        raw.discard(3 * golden.rounds.size());
        EXPECT_TRUE(random.engine == raw) << "seed " << golden.seed;
    }
}

// A bound just above 2^63 refuses every raw output above 2^63 (about half of
// them), so here the rejection shows: from seed 7 the raw outputs are
// 13915952638675311015 (refused), 17511516338625233250 (refused),
// 2165911192842364878, 16452894106784333046 (refused), 2606000371313139421,
// 1016289395134552428, two refused, 4743729080978854881, ...
TEST(RandomSeed, RefusedRawOutputsAreDrawnAgain) {
    constexpr std::uint64_t bound = (std::uint64_t{1} << 63) + 1;
    const std::uint64_t golden[] = {2165911192842364878u, 2606000371313139421u,
                                    1016289395134552428u, 4743729080978854881u,
                                    7331574580866239343u, 5691350275017069054u};
    platform::Random random = platform::random_from_seed(7);
    for (const std::uint64_t expected : golden) {
        EXPECT_EQ(platform::uniform_below(random, bound), expected);
    }
    // Six draws took fourteen raw outputs.
    std::mt19937_64 raw(7);
    raw.discard(14);
    EXPECT_TRUE(random.engine == raw);
}

TEST(RandomSeed, OneSeedGivesOneSequence) {
    // Two engines from one seed agree; another seed does not.
    platform::Random a = platform::random_from_seed(9);
    platform::Random b = platform::random_from_seed(9);
    platform::Random c = platform::random_from_seed(10);
    int same_ab = 0;
    int same_ac = 0;
    for (int i = 0; i < 100; ++i) {
        const auto va = platform::uniform_int(a, 0, 1'000'000);
        same_ab += va == platform::uniform_int(b, 0, 1'000'000);
        same_ac += va == platform::uniform_int(c, 0, 1'000'000);
    }
    EXPECT_EQ(same_ab, 100);
    EXPECT_LT(same_ac, 5);
}

// ---------------------------------------------------------------------------
// The frame limiter, on a scripted clock.

// Reads what the test sets; a sleep is recorded and moves the clock to its
// deadline.
class ScriptedClock final : public platform::LimiterClock {
public:
    std::int64_t now_ns() override {
        ++readings;
        return time;
    }
    void sleep_until_ns(std::int64_t deadline_ns) override {
        sleeps.push_back(deadline_ns);
        time = std::max(time, deadline_ns);
    }

    std::int64_t time = 0;
    int readings = 0;
    std::vector<std::int64_t> sleeps;
};

struct LimiterCase {
    const char* what;
    std::int64_t work_ns;                     // the frame's time after the previous wait
    std::optional<std::int64_t> sleeps_until;  // from the start; nothing: no sleep
};

// At 60 frames per second a period is 16,666,666 ns.
const LimiterCase LIMITER_CASES[] = {
    {"on time: to the first deadline", 5'000'000, 16'666'666},
    {"on time: one period on, whatever the work took", 10'000'000, 33'333'332},
    {"late, at 53.3 ms past the deadline at 50 ms: no sleep", 20'000'000, std::nullopt},
    {"after the late frame: a period from its end, not from the old schedule", 1'000'000,
     69'999'998},
    {"exactly at the deadline: no sleep", 16'666'666, std::nullopt},
    {"no work at all: a whole period", 0, 103'333'330},
};

TEST(FrameLimiter, SleepsToTheNextDeadlineAndStartsAfreshAfterALateFrame) {
    constexpr std::int64_t start = 1'000'000'000;
    ScriptedClock clock;
    clock.time = start;
    platform::FrameLimiter limiter(60, clock);
    for (const LimiterCase& c : LIMITER_CASES) {
        SCOPED_TRACE(c.what);
        clock.time += c.work_ns;
        const int readings_before = clock.readings;
        const std::size_t sleeps_before = clock.sleeps.size();
        limiter.wait();
        // One reading of the clock and at most one sleep: no spinning.
        EXPECT_EQ(clock.readings - readings_before, 1);
        if (c.sleeps_until) {
            ASSERT_EQ(clock.sleeps.size(), sleeps_before + 1);
            EXPECT_EQ(clock.sleeps.back() - start, *c.sleeps_until);
        } else {
            EXPECT_EQ(clock.sleeps.size(), sleeps_before);
        }
    }
}

// ---------------------------------------------------------------------------
// The frame schedule, for loops that are called back (a browser's animation
// callbacks), on scripted callback times.

constexpr std::int64_t SECOND_NS = 1'000'000'000;

struct CallbackCase {
    const char* what;
    int callbacks_per_second;
    std::int64_t jitter_ns;  // odd callbacks this much late, even ones early
    int frames;              // in callbacks for just under two seconds
    std::vector<int> gaps;   // callbacks from one frame to the next
};

const CallbackCase CALLBACK_CASES[] = {
    {"60 Hz display: a frame at every callback", 60, 0, 120, {1}},
    {"60 Hz display with 3 ms of jitter: still every callback", 60, 3'000'000, 120, {1}},
    {"120 Hz display: every second callback", 120, 0, 120, {2}},
    {"120 Hz display with 2 ms of jitter: every second callback", 120, 2'000'000, 120, {2}},
    {"144 Hz display: two or three callbacks apart", 144, 0, 120, {2, 3}},
    {"unbounded, every millisecond: 16 or 17 apart", 1000, 0, 120, {16, 17}},
    {"unbounded, every 0.1 ms: 166 or 167 apart", 10'000, 0, 120, {166, 167}},
    {"a 30 Hz display, slower than the game: every callback, never two at once", 30, 0, 60, {1}},
};

TEST(FrameSchedule, RunsSixtyFramesASecondWhateverTheCallbackRate) {
    constexpr std::int64_t start = 5 * SECOND_NS;
    for (const CallbackCase& c : CALLBACK_CASES) {
        SCOPED_TRACE(c.what);
        platform::FrameSchedule schedule(60, start);
        // Up to 1.99 s, so that no frame falls in the early margin at the end.
        std::vector<int> frame_callbacks;
        for (int i = 0; i * SECOND_NS / c.callbacks_per_second < 1'990'000'000; ++i) {
            const std::int64_t jitter = i == 0 ? 0 : i % 2 == 1 ? c.jitter_ns : -c.jitter_ns;
            const std::int64_t now = start + i * SECOND_NS / c.callbacks_per_second + jitter;
            if (schedule.due(now)) frame_callbacks.push_back(i);
        }
        EXPECT_EQ(static_cast<int>(frame_callbacks.size()), c.frames);
        ASSERT_FALSE(frame_callbacks.empty());
        EXPECT_EQ(frame_callbacks.front(), 0) << "the first callback runs the first frame";
        // From the second frame on: that one may come up to the early margin
        // before its deadline, as every later one then does too.
        std::vector<int> gaps;
        for (std::size_t f = 2; f < frame_callbacks.size(); ++f) {
            const int gap = frame_callbacks[f] - frame_callbacks[f - 1];
            if (std::find(gaps.begin(), gaps.end(), gap) == gaps.end()) gaps.push_back(gap);
        }
        std::sort(gaps.begin(), gaps.end());
        EXPECT_EQ(gaps, c.gaps);
    }
}

struct LateCallback {
    const char* what;
    std::int64_t at_us;  // from the start
    bool due;
};

// At 60 frames a second the deadlines are 16,666 us apart, and a callback
// counts as on time from 4,166 us before one.
const LateCallback LATE_CALLBACKS[] = {
    {"the first callback: the first frame", 0, true},
    {"on time", 16'667, true},
    {"late by 11 ms, before the next deadline: runs, and the schedule is kept", 44'333, true},
    {"the schedule kept: the next deadline is still 50 ms", 45'000, false},
    {"early by 4 ms, within the margin: runs, for 50 ms", 46'000, true},
    {"late by 16 ms, just short of the next deadline: runs, the schedule kept", 82'667, true},
    {"so the next frame is at its deadline, not a period after the late one", 83'334, true},
    {"late by 40 ms, past the next deadline too: runs once, and starts afresh", 140'000, true},
    {"no catching up right after it", 143'000, false},
    {"nor before a period from the late frame, less the margin", 152'000, false},
    {"a fresh deadline, a period after the late frame", 156'667, true},
    {"and on from there", 173'000, true},
};

TEST(FrameSchedule, KeepsItsScheduleAfterALittleLateAndStartsAfreshAfterVeryLate) {
    constexpr std::int64_t start = 5 * SECOND_NS;
    platform::FrameSchedule schedule(60, start);
    for (const LateCallback& c : LATE_CALLBACKS) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(schedule.due(start + c.at_us * 1000), c.due);
    }
}

}  // namespace

// The screens read off the offscreen frame: when the tip and the hit notice
// show, the tip box after P, the tip colour, where texts are placed, and
// whether the texts fit their places with the face the game really picks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/shop.hpp"
#include "game/ui.hpp"
#include "support/headless.hpp"
#include "support/pixels.hpp"

namespace {

using game::shop_state;
using platform::Color;
using platform::Frame;
namespace keys = platform::keys;

using support::Ink;
using support::ink_in;
using support::lit;
using support::reddish;
using support::yellowish;
using support::bluish;
using support::whitish;
using Pixel = support::PixelTest;

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        game::reset_shop_hp();
        screen.clear();
    }
    void TearDown() override { game::reset_shop_hp(); }

    const game::Fonts& fonts = support::fonts();
    Frame screen = Frame::offscreen(game::SCREEN_W, game::SCREEN_H);
};

// ---- When the tip and the hit notice show -------------------------------

struct ShowCase {
    std::int64_t offset;  // frame time minus the time of the tip or hit
    bool drawn;
};

constexpr ShowCase SHOW_CASES[] = {{0, true}, {1, true}, {1499, true}, {1500, false}, {2600, false}};

TEST_F(ScreensTest, TipShowsWhileLessThan1500MsHavePassed) {
    constexpr std::uint64_t bought_at = 5000;
    game::buy_amulet(50, bought_at);
    for (const ShowCase& c : SHOW_CASES) {
        SCOPED_TRACE("T + " + std::to_string(c.offset));
        screen.clear();
        game::draw_shop(screen, fonts.small_font, fonts.tiny_font, bought_at + c.offset);
        // Below the shop panel nothing but the tip is drawn.
        const Ink tip = ink_in(screen, 0, 500, 800, 600, yellowish);
        EXPECT_EQ(tip.count > 0, c.drawn);
        EXPECT_EQ(ink_in(screen, 0, 500, 800, 600, lit).count, tip.count);
    }
}

TEST_F(ScreensTest, HitNoticeShowsWhileLessThan1500MsHavePassed) {
    constexpr std::uint64_t hit_at = 7000;
    std::vector<ShowCase> cases(std::begin(SHOW_CASES), std::end(SHOW_CASES));
    // The hit is timed after its frame began, so its own frame is "before" it.
    cases.push_back({-3, true});
    for (const ShowCase& c : cases) {
        SCOPED_TRACE("T + " + std::to_string(c.offset));
        screen.clear();
        game::draw_hp_amulet(screen, fonts.tiny_font, static_cast<std::uint64_t>(hit_at + c.offset),
                             hit_at);
        // The notice is the only red above the hit-point line at y 40.
        EXPECT_EQ(ink_in(screen, 0, 0, 800, 40, reddish).count > 0, c.drawn);
    }
}

TEST_F(ScreensTest, NoHitNoticeWithoutAHitTime) {
    for (std::uint64_t now : {0u, 1u, 1499u, 20000u}) {
        SCOPED_TRACE("frame time " + std::to_string(now));
        screen.clear();
        game::draw_hp_amulet(screen, fonts.tiny_font, now, 0);
        EXPECT_EQ(ink_in(screen, 0, 0, 800, 40, lit).count, 0);
    }
}

// ---- The tip box alone after P -------------------------------------------

constexpr int TIP_BOX_X = 250;
constexpr int TIP_BOX_Y = 500;
constexpr int TIP_BOX_W = 300;
constexpr int TIP_BOX_H = 40;

// On a white ground the translucent box shows as a darker area. Drawn, it is
// one even shade of grey with nothing written in it, and the ground just
// outside its edges stays white; not drawn, the ground there stays white.
void expect_plain_tip_box(const Frame& frame, bool drawn) {
    const Color inside = frame.pixel(TIP_BOX_X, TIP_BOX_Y);
    if (!drawn) {
        EXPECT_EQ(inside, support::WHITE);
        return;
    }
    EXPECT_TRUE(inside.r == inside.g && inside.g == inside.b && inside.r < 128)
        << int(inside.r) << "," << int(inside.g) << "," << int(inside.b);
    const Ink other = ink_in(frame, TIP_BOX_X, TIP_BOX_Y, TIP_BOX_X + TIP_BOX_W,
                             TIP_BOX_Y + TIP_BOX_H, [&](Color c) { return c != inside; });
    EXPECT_EQ(other.count, 0) << "text inside the tip box";
    for (const auto& [x, y] : {std::pair{TIP_BOX_X - 1, 520}, std::pair{TIP_BOX_X + TIP_BOX_W, 520},
                               std::pair{400, TIP_BOX_Y + TIP_BOX_H}}) {
        EXPECT_EQ(frame.pixel(x, y), support::WHITE) << "at " << x << "," << y;
    }
}

TEST_F(ScreensTest, ShopOpenedAfterAnAmuletUseDrawsTheTipBoxAlone) {
    const struct {
        std::uint64_t open_at;  // the X comes at 1000
        bool box;
    } cases[] = {{1100, true}, {2499, true}, {2500, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("P at " + std::to_string(c.open_at));
        support::Driver driver;
        driver.frame(100, {}, {support::key_down(keys::NUM_1)});
        shop_state.amulet_num = 1;
        driver.frame(1000, {}, {support::key_down(keys::X)});
        ASSERT_EQ(shop_state.tip_text, "Amulet Used! +1 HP");
        ASSERT_EQ(driver.frame(c.open_at, {}, {support::key_down(keys::P)}),
                  game::GameState::shop_open);
        EXPECT_EQ(shop_state.tip_text, "");
        EXPECT_EQ(shop_state.tip_show_time, 1000u);
        // The loop's own frame is black under the box: no tip text there.
        EXPECT_EQ(ink_in(driver.screen, 0, 500, 800, 600, lit).count, 0);

        // The same shop state drawn over white shows the box itself.
        screen.fill_rect(support::WHITE, 0, 0, game::SCREEN_W, game::SCREEN_H);
        game::draw_shop(screen, fonts.small_font, fonts.tiny_font, c.open_at);
        expect_plain_tip_box(screen, c.box);
    }
}

TEST_F(ScreensTest, ShopOpenedEarlyWithNoTipYetDrawsTheTipBoxAlone) {
    // tip_show_time is still 0, so below 1500 on the clock the box shows.
    for (const auto& [now, box] : {std::pair{std::uint64_t{900}, true}, std::pair{std::uint64_t{1500}, false}}) {
        SCOPED_TRACE("frame time " + std::to_string(now));
        game::reset_shop_hp();
        shop_state.shop_open = true;
        screen.fill_rect(support::WHITE, 0, 0, game::SCREEN_W, game::SCREEN_H);
        game::draw_shop(screen, fonts.small_font, fonts.tiny_font, now);
        expect_plain_tip_box(screen, box);
    }
}

// ---- The tip colour -------------------------------------------------------

TEST_F(ScreensTest, TipIsYellowExactlyWhenItContainsSuccess) {
    const struct {
        const char* text;
        bool yellow;
    } cases[] = {
        {"Purchase Successful! +1 Amulet", true},
        {"Max Amulets Held!", false},
        {"Not Enough Points!", false},
        {"Success", true},
        {"Great Success", true},
        {"success", false},       // the search is case-sensitive
        {"SUCCESS", false},
        {"Unsuccessful", false},
        {"Succes", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        shop_state.tip_text = c.text;
        shop_state.tip_show_time = 3000;
        screen.clear();
        game::draw_shop(screen, fonts.small_font, fonts.tiny_font, 3100);
        const int yellow = ink_in(screen, 0, 500, 800, 600, yellowish).count;
        const int red = ink_in(screen, 0, 500, 800, 600, reddish).count;
        EXPECT_EQ(yellow > 0, c.yellow);
        EXPECT_EQ(red > 0, !c.yellow);
        EXPECT_EQ(ink_in(screen, 0, 500, 800, 600, lit).count, yellow + red);
    }
}

// ---- Placements -----------------------------------------------------------

TEST(Placement, CentredAcrossPutsTheOddPixelRightOfTheCentre) {
    const struct {
        int width;
        int left;
    } cases[] = {{301, 250}, {300, 250}, {299, 251}, {1, 400}, {0, 400}, {799, 1}, {800, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width));
        EXPECT_EQ(game::centred_left(c.width), c.left);
    }
    // 301 columns from 250: the last is 550, 150 right of 400 against 150 left.
    EXPECT_EQ(game::centred_left(301) + 301 - 1, 550);
}

// Where the ink of `text` lies inside its own text image, found by drawing the
// image at the origin of a clean frame.
Ink ink_of_image(const game::Font& font, const std::string& text) {
    Frame frame = Frame::offscreen(game::SCREEN_W, game::SCREEN_H);
    frame.clear();
    game::draw_text_at(frame, font, text, support::WHITE, 0, 0);
    return ink_in(frame, 0, 0, font.measure(text).first, font.measure(text).second, lit);
}

TEST_F(ScreensTest, CentredAcrossPlacesTheImageAtCentredLeft) {
    // Texts of both parities of width, so the halving is exercised both ways.
    bool odd = false;
    bool even = false;
    for (const std::string text : {"Press P to Close Shop", "Amulet (+1 HP)", "Owned: 10/10",
                                   "Price: 50 pts", "Press B to Buy", "Game Shop", "-1 HP"}) {
        SCOPED_TRACE(text);
        const int width = fonts.tiny_font.measure(text).first;
        (width % 2 == 1 ? odd : even) = true;
        const Ink own = ink_of_image(fonts.tiny_font, text);
        screen.clear();
        game::draw_text_centred_across(screen, fonts.tiny_font, text, support::WHITE, 200);
        const Ink placed = ink_in(screen, 0, 150, 800, 300, lit);
        EXPECT_EQ(placed.left, game::centred_left(width) + own.left);
        EXPECT_EQ(placed.right, game::centred_left(width) + own.right);
        EXPECT_EQ(placed.top, 200 + own.top);
    }
    EXPECT_TRUE(odd && even) << "pick texts of both parities for this face";
}

TEST_F(ScreensTest, LevelTextEndsAtColumn789WhateverItsWidth) {
    // Every font of the set stands in for the information line's font, which
    // gives the level text four different widths.
    const game::Font* faces[] = {&fonts.title_font, &fonts.font, &fonts.small_font,
                                 &fonts.tiny_font};
    for (const game::Font* face : faces) {
        for (int level = 1; level <= 3; ++level) {
            const std::string text = "Level: " + std::to_string(level);
            SCOPED_TRACE(text + " at " + std::to_string(face->pixel_size()) + " px");
            const int width = face->measure(text).first;
            const Ink own = ink_of_image(*face, text);
            screen.clear();
            game::Player player;
            game::draw_game_info(screen, *face, fonts.tiny_font, 99999, level, player);
            const Ink blue = ink_in(screen, 0, 0, 800, 10 + face->measure(text).second, bluish);
            ASSERT_GT(blue.count, 0);
            // The image spans 790 - width .. 789; the ink sits inside it by the
            // text's own bearings.
            EXPECT_EQ(blue.right, 790 - width + own.right);
            EXPECT_EQ(blue.left, 790 - width + own.left);
            EXPECT_LE(blue.right, 789);
            EXPECT_EQ(blue.top, 10 + own.top);
        }
    }
}

TEST_F(ScreensTest, ScoreTextStaysAtColumn10WhateverItsDigits) {
    for (int score : {0, 7, 12345, 99999}) {
        const std::string text = "Score: " + std::to_string(score);
        SCOPED_TRACE(text);
        const Ink own = ink_of_image(fonts.small_font, text);
        screen.clear();
        game::Player player;
        game::draw_game_info(screen, fonts.small_font, fonts.tiny_font, score, 1, player);
        // Only the score is white; "Fire Dir" below it is yellow.
        const Ink white = ink_in(screen, 0, 0, 800, 600, whitish);
        EXPECT_EQ(white.left, 10 + own.left);
        EXPECT_EQ(white.right, 10 + own.right);
        EXPECT_EQ(white.top, 10 + own.top);
    }
}

TEST_F(ScreensTest, GameOverLinesAreCentredOnBothAxes) {
    constexpr int score = 1234;
    constexpr int level = 2;
    game::draw_game_over(screen, fonts.font, fonts.small_font, score, level);
    const struct {
        const game::Font* font;
        std::string text;
        Pixel colour;
        int cy;
    } lines[] = {
        {&fonts.font, "GAME OVER", reddish, 220},
        {&fonts.small_font, "Final Score: 1234", whitish, 280},
        {&fonts.small_font, "Level: 2", bluish, 340},
        {&fonts.small_font, "Press R to Select Level Again", whitish, 400},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.text);
        // Each line is searched in its own band: halfway to its neighbours.
        const Ink ink = ink_in(screen, 0, line.cy - 30, 800, line.cy + 30, line.colour);
        ASSERT_GT(ink.count, 0);
        // The ink is not the text image: the glyphs stand off its edges by
        // their bearings (left of the first glyph, right of the last; above
        // the capitals and below the baseline). Measured on the same text at
        // the origin, those bearings bound how far the ink's centre may lie
        // from the point: half their difference, plus one pixel for rounding
        // the image's half size down (an odd width or height).
        const auto [w, h] = line.font->measure(line.text);
        const Ink own = ink_of_image(*line.font, line.text);
        const int left_bearing = own.left;
        const int right_bearing = w - 1 - own.right;
        const int top_bearing = own.top;
        const int bottom_bearing = h - 1 - own.bottom;
        const double centre_x = (ink.left + ink.right + 1) / 2.0;
        const double centre_y = (ink.top + ink.bottom + 1) / 2.0;
        EXPECT_LE(std::abs(centre_x - 400), std::abs(left_bearing - right_bearing) / 2.0 + 1);
        EXPECT_LE(std::abs(centre_y - line.cy), std::abs(top_bearing - bottom_bearing) / 2.0 + 1);
        // And exactly: the image's corner is the point minus its half size.
        EXPECT_EQ(ink.left, 400 - w / 2 + own.left);
        EXPECT_EQ(ink.top, line.cy - h / 2 + own.top);
        EXPECT_EQ(ink.right - ink.left, own.right - own.left);
        EXPECT_EQ(ink.bottom - ink.top, own.bottom - own.top);
    }
}

// ---- Fits with the face the game picks -------------------------------------

// The box a text image covers, from its measured size.
struct Box {
    int left;
    int top;
    int width;
    int height;
    int right() const { return left + width - 1; }
    int bottom() const { return top + height - 1; }
};

Box at(const game::Font& font, const std::string& text, int x, int y) {
    const auto [w, h] = font.measure(text);
    return {x, y, w, h};
}
Box centred_across(const game::Font& font, const std::string& text, int top) {
    const auto [w, h] = font.measure(text);
    return {game::centred_left(w), top, w, h};
}
Box centred_on(const game::Font& font, const std::string& text, int cx, int cy) {
    const auto [w, h] = font.measure(text);
    return {cx - w / 2, cy - h / 2, w, h};
}

void expect_inside(const Box& box, int left, int top, int right, int bottom,
                   const std::string& what) {
    EXPECT_GE(box.left, left) << what;
    EXPECT_GE(box.top, top) << what;
    EXPECT_LE(box.right(), right) << what;
    EXPECT_LE(box.bottom(), bottom) << what;
}

TEST(Fits, ChosenFontsAreLegibleSizesOfTheDefaultFace) {
    const game::Fonts& fonts = support::fonts();
    const int sizes[] = {fonts.title_font.pixel_size(), fonts.font.pixel_size(),
                         fonts.small_font.pixel_size(), fonts.tiny_font.pixel_size()};
    ::testing::Test::RecordProperty("pixel_sizes", std::to_string(sizes[0]) + "," +
                                                       std::to_string(sizes[1]) + "," +
                                                       std::to_string(sizes[2]) + "," +
                                                       std::to_string(sizes[3]));
    // Nominal 80 > 60 > 40 > 30 keep their order, and none is unreadably small.
    EXPECT_GT(sizes[0], sizes[1]);
    EXPECT_GT(sizes[1], sizes[2]);
    EXPECT_GT(sizes[2], sizes[3]);
    EXPECT_GE(sizes[3], 12);
}

TEST(Fits, LevelSelectAndGameOverTextsLieInsideTheWindow) {
    const game::Fonts& f = support::fonts();
    const Box boxes[] = {
        centred_across(f.title_font, "BRELVANE ZUREVI", 100),
        centred_across(f.small_font, "Press 1 - Level 1 (Easy)", 280),
        centred_across(f.small_font, "Press 2 - Level 2 (Medium)", 340),
        centred_across(f.small_font, "Press 3 - Level 3 (Hard)", 400),
        centred_across(f.small_font, "Press ESC to Quit", 520),
        centred_on(f.font, "GAME OVER", 400, 220),
        centred_on(f.small_font, "Final Score: 99999", 400, 280),
        centred_on(f.small_font, "Level: 3", 400, 340),
        centred_on(f.small_font, "Press R to Select Level Again", 400, 400),
    };
    for (const Box& box : boxes) {
        expect_inside(box, 0, 0, game::SCREEN_W - 1, game::SCREEN_H - 1,
                      "box at " + std::to_string(box.left) + "," + std::to_string(box.top));
    }
}

TEST(Fits, HitPointLinesEndInsideTheWindow) {
    const game::Fonts& f = support::fonts();
    expect_inside(at(f.tiny_font, "HP: 10/10", 700, 40), 0, 0, 799, 599, "HP: 10/10");
    expect_inside(at(f.tiny_font, "Amulets: 10", 680, 70), 0, 0, 799, 599, "Amulets: 10");
}

TEST(Fits, ShopTextsOtherThanTheTipLieInsideThePanel) {
    const game::Fonts& f = support::fonts();
    const struct {
        Box box;
        const char* what;
    } texts[] = {
        {centred_across(f.small_font, "Game Shop - Basic Items", 120), "title"},
        {at(f.tiny_font, "Amulet (+1 HP)", 290, 180), "name"},
        {at(f.tiny_font, "Price: 50 pts", 290, 210), "price"},
        {at(f.tiny_font, "Owned: 10/10", 290, 240), "owned"},
        {at(f.tiny_font, "Press B to Buy", 290, 270), "buy hint"},
        {centred_across(f.tiny_font, "Press P to Close Shop", 450), "close hint"},
    };
    for (const auto& t : texts) expect_inside(t.box, 150, 100, 649, 499, t.what);
}

TEST(Fits, LongestScoreStopsShortOfTheLevelText) {
    const game::Fonts& f = support::fonts();
    const Box score = at(f.small_font, "Score: 99999", 10, 10);
    const int level_width = f.small_font.measure("Level: 3").first;
    EXPECT_LT(score.right(), 790 - level_width);
}

}  // namespace

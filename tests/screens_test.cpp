// SPDX-License-Identifier: MIT
// The screens read off the offscreen frame: when the tip and the hit notice
// show, the tip box after P, the tip colour, where texts are placed, and
// whether the texts fit their places with the face the game really picks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/shop.hpp"
#include "game/ui.hpp"
#include "platform/hooks/hooks.hpp"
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
    const Color inside = platform::pixel(frame, TIP_BOX_X, TIP_BOX_Y);
    if (!drawn) {
        // Nothing at all below the shop panel.
        EXPECT_TRUE(support::all_of(frame, support::WHITE, 0, 500, 800, 600));
        return;
    }
    EXPECT_TRUE(inside.r == inside.g && inside.g == inside.b && inside.r < 128)
        << int(inside.r) << "," << int(inside.g) << "," << int(inside.b);
    const Ink other = ink_in(frame, TIP_BOX_X, TIP_BOX_Y, TIP_BOX_X + TIP_BOX_W,
                             TIP_BOX_Y + TIP_BOX_H, [&](Color c) { return c != inside; });
    EXPECT_EQ(other.count, 0) << "text inside the tip box";
    for (const auto& [x, y] : {std::pair{TIP_BOX_X - 1, 520}, std::pair{TIP_BOX_X + TIP_BOX_W, 520},
                               std::pair{400, TIP_BOX_Y + TIP_BOX_H}}) {
        EXPECT_EQ(platform::pixel(frame, x, y), support::WHITE) << "at " << x << "," << y;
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

TEST_F(ScreensTest, CentredAcrossPutsTheLeftEdgeAt400LessHalfTheWidth) {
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
        EXPECT_EQ(placed.left, 400 - width / 2 + own.left);
        EXPECT_EQ(placed.right, 400 - width / 2 + own.right);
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

// ---- Every screen against its golden picture ------------------------------

using support::BLACK;
using support::BLUE;
using support::GRAY;
using support::GREEN;
using support::PINK;
using support::RED;
using support::WHITE;
using support::YELLOW;
using game::FontRole;

// The box a text image covers.
struct Box {
    int left;
    int top;
    int width;
    int height;
    int right() const { return left + width - 1; }
    int bottom() const { return top + height - 1; }
};

// How a text is placed, each from the width and height of its own image.
enum class Place {
    at,        // top-left corner at (x, y)
    across,    // centred across the window, left edge at 400 - width / 2, top at y
    on,        // centred on (x, y): corner at (x - width / 2, y - height / 2)
    ending_at  // left edge at x - width, top at y: the last column is x - 1
};

// One text of a screen as the game's rules give it: its font, its words, its
// colour and its place, written out once here for every test that needs them.
struct GoldenText {
    FontRole font;
    std::string text;
    Color colour;
    Place place;
    int x;
    int y;
};

const game::Font& role_of(const game::Fonts& fonts, FontRole role) {
    switch (role) {
    case FontRole::title_font: return fonts.title_font;
    case FontRole::font: return fonts.font;
    case FontRole::small_font: return fonts.small_font;
    case FontRole::tiny_font: return fonts.tiny_font;
    }
    return fonts.tiny_font;
}

const game::Font& font_of(FontRole role) { return role_of(support::fonts(), role); }

Box place(const GoldenText& t, int w, int h) {
    switch (t.place) {
    case Place::at: return {t.x, t.y, w, h};
    case Place::across: return {400 - w / 2, t.y, w, h};
    case Place::on: return {t.x - w / 2, t.y - h / 2, w, h};
    case Place::ending_at: return {t.x - w, t.y, w, h};
    }
    return {t.x, t.y, w, h};
}

Box box_of(const GoldenText& t) {
    const auto [w, h] = font_of(t.font).measure(t.text);
    return place(t, w, h);
}

std::vector<GoldenText> level_select_texts() {
    return {
        {FontRole::title_font, "BRELVANE ZUREVI", BLUE, Place::across, 0, 100},
        {FontRole::small_font, "Press 1 - Level 1 (Easy)", WHITE, Place::across, 0, 280},
        {FontRole::small_font, "Press 2 - Level 2 (Medium)", WHITE, Place::across, 0, 340},
        {FontRole::small_font, "Press 3 - Level 3 (Hard)", WHITE, Place::across, 0, 400},
        {FontRole::small_font, "Press ESC to Quit", WHITE, Place::across, 0, 520},
    };
}

std::vector<GoldenText> game_info_texts(int score, int level, const std::string& dir) {
    return {
        {FontRole::small_font, "Score: " + std::to_string(score), WHITE, Place::at, 10, 10},
        {FontRole::small_font, "Level: " + std::to_string(level), BLUE, Place::ending_at, 790, 10},
        {FontRole::tiny_font, "Fire Dir: " + dir, YELLOW, Place::at, 10, 40},
    };
}

std::vector<GoldenText> game_over_texts(int score, int level) {
    return {
        {FontRole::font, "GAME OVER", RED, Place::on, 400, 220},
        {FontRole::small_font, "Final Score: " + std::to_string(score), WHITE, Place::on, 400, 280},
        {FontRole::small_font, "Level: " + std::to_string(level), BLUE, Place::on, 400, 340},
        {FontRole::small_font, "Press R to Select Level Again", WHITE, Place::on, 400, 400},
    };
}

std::vector<GoldenText> hp_texts(int hp, int amulets, bool hit_notice) {
    std::vector<GoldenText> texts{
        {FontRole::tiny_font, "HP: " + std::to_string(hp) + "/10", RED, Place::at, 700, 40},
        {FontRole::tiny_font, "Amulets: " + std::to_string(amulets), YELLOW, Place::at, 680, 70},
    };
    if (hit_notice) {
        texts.push_back({FontRole::tiny_font, "-1 HP (Hit by Enemy!)", RED, Place::across, 0, 10});
    }
    return texts;
}

// The shop's texts inside its panel, the tip aside.
std::vector<GoldenText> shop_texts(int amulets) {
    return {
        {FontRole::small_font, "Game Shop - Basic Items", YELLOW, Place::across, 0, 120},
        {FontRole::tiny_font, "Amulet (+1 HP)", WHITE, Place::at, 290, 180},
        {FontRole::tiny_font, "Price: 50 pts", GREEN, Place::at, 290, 210},
        {FontRole::tiny_font, "Owned: " + std::to_string(amulets) + "/10", BLUE, Place::at, 290, 240},
        {FontRole::tiny_font, "Press B to Buy", RED, Place::at, 290, 270},
        {FontRole::tiny_font, "Press P to Close Shop", GRAY, Place::across, 0, 450},
    };
}

// Draws the texts with the layer's own text images, each where its row says.
void draw_golden(Frame& frame, const std::vector<GoldenText>& texts) {
    for (const GoldenText& t : texts) {
        const platform::TextImage image = frame.render_text(font_of(t.font), t.text, t.colour);
        const Box box = place(t, image.width(), image.height());
        frame.draw_text(image, box.left, box.top);
    }
}

// The shop overlay: the panel, the title, the amulet icon with its border,
// the offer's lines and the close hint, then the tip box and tip if shown.
void draw_golden_shop(Frame& frame, int amulets, const std::optional<GoldenText>& tip) {
    frame.translucent_panel(500, 400, 220, 150, 100);
    std::vector<GoldenText> texts = shop_texts(amulets);
    draw_golden(frame, {texts.front()});
    frame.fill_rect(YELLOW, 230, 180, 40, 60);
    frame.outline_rect(WHITE, 230, 180, 40, 60, 2);
    draw_golden(frame, {texts.begin() + 1, texts.end()});
    if (tip) {
        frame.translucent_panel(300, 40, 200, 250, 500);
        draw_golden(frame, {*tip});
    }
}

// Every pixel of `drawn` must be that of `golden`; the first that differs is named.
void expect_same_picture(const Frame& drawn, const Frame& golden) {
    const std::vector<std::uint32_t> got = platform::pixels(drawn);
    const std::vector<std::uint32_t> want = platform::pixels(golden);
    ASSERT_EQ(got.size(), want.size());
    std::size_t differing = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] == want[i]) continue;
        if (differing++ == 0) first = i;
    }
    const auto width = static_cast<std::size_t>(drawn.width());
    EXPECT_EQ(differing, 0u) << "first at (" << first % width << ", " << first / width
                             << "): drawn " << std::hex << got[first] << ", golden "
                             << want[first];
}

class GoldenScreen : public ScreensTest {
protected:
    Frame golden = support::cleared_frame();
};

TEST_F(GoldenScreen, LevelSelect) {
    game::draw_level_select(screen, fonts.title_font, fonts.small_font);
    draw_golden(golden, level_select_texts());
    expect_same_picture(screen, golden);
}

TEST_F(GoldenScreen, InformationLine) {
    const struct {
        int score;
        int level;
        game::Direction dir;
        const char* name;
    } cases[] = {
        {0, 1, game::Direction::up, "up"},
        {1234, 2, game::Direction::down, "down"},
        {-5, 3, game::Direction::left, "left"},
        {99999, 1, game::Direction::right, "right"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen.clear();
        golden.clear();
        game::Player player;
        player.current_dir = c.dir;
        game::draw_game_info(screen, fonts.small_font, fonts.tiny_font, c.score, c.level, player);
        draw_golden(golden, game_info_texts(c.score, c.level, c.name));
        expect_same_picture(screen, golden);
    }
}

TEST_F(GoldenScreen, GameOver) {
    for (const auto& [score, level] : {std::pair{1234, 2}, std::pair{0, 3}}) {
        SCOPED_TRACE("score " + std::to_string(score));
        screen.clear();
        golden.clear();
        game::draw_game_over(screen, fonts.font, fonts.small_font, score, level);
        draw_golden(golden, game_over_texts(score, level));
        expect_same_picture(screen, golden);
    }
}

// The hit notice shows for 1500 ms after a hit, and never without one.
TEST_F(GoldenScreen, HitPointDisplay) {
    constexpr std::uint64_t now = 5000;
    const struct {
        int hp;
        int amulets;
        std::uint64_t hit_happened;
        bool notice;
    } cases[] = {
        {1, 0, 0, false}, {3, 4, 4000, true}, {10, 10, 3501, true}, {-2, 7, 3500, false},
        {0, 0, 5004, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("hp " + std::to_string(c.hp) + ", hit at " + std::to_string(c.hit_happened));
        screen.clear();
        golden.clear();
        shop_state.hp_num = c.hp;
        shop_state.amulet_num = c.amulets;
        game::draw_hp_amulet(screen, fonts.tiny_font, now, c.hit_happened);
        draw_golden(golden, hp_texts(c.hp, c.amulets, c.notice));
        expect_same_picture(screen, golden);
    }
}

// The tip box and tip show for 1500 ms after a tip is recorded, and not
// otherwise; the tip is yellow when it holds "Success", else red. Drawn over
// white, so that the black translucent panels show too.
TEST_F(GoldenScreen, Shop) {
    constexpr std::uint64_t now = 5000;
    const struct {
        int amulets;
        const char* tip;
        std::uint64_t tip_time;
        std::optional<Color> tip_colour;  // nothing: neither tip box nor tip
    } cases[] = {
        {1, "Purchase Successful! +1 Amulet", 4999, YELLOW},
        {10, "Max Amulets Held!", 3501, RED},
        {0, "Not Enough Points!", 5000, RED},
        {3, "", 4000, RED},                // emptied by P: the box alone
        {2, "Purchase Successful! +1 Amulet", 3500, std::nullopt},
        {0, "", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("tip '") + c.tip + "' at " + std::to_string(c.tip_time));
        // On a white ground, where the translucent panels show.
        screen.fill_rect(WHITE, 0, 0, 800, 600);
        golden.fill_rect(WHITE, 0, 0, 800, 600);
        shop_state.amulet_num = c.amulets;
        shop_state.tip_text = c.tip;
        shop_state.tip_show_time = c.tip_time;
        game::draw_shop(screen, fonts.small_font, fonts.tiny_font, now);
        std::optional<GoldenText> tip;
        if (c.tip_colour) tip = GoldenText{FontRole::tiny_font, c.tip, *c.tip_colour, Place::across, 0, 510};
        draw_golden_shop(golden, c.amulets, tip);
        expect_same_picture(screen, golden);
    }
}

// A whole frame of play: the field as the passes draw it (player bullets,
// enemy bullets, then the enemies, a health bar over the red one alone), then
// the ship, the information line and the hit-point display on top.
TEST(GoldenPlay, AFrameOfPlayDrawsTheFieldThenTheShipAndTheTexts) {
    support::Driver driver;
    driver.frame(1000, {}, {support::key_down(keys::NUM_2)});
    game::Game& state = driver.game;
    state.score_num = 120;
    shop_state.amulet_num = 3;
    state.game_player.current_dir = game::Direction::right;
    // Level 2: red and blue fall 2.0, white 3.0, pink 1.6. The blue lies under
    // the score with a white shot inside it, the white under the hit points.
    state.enemies_list = {{40, 100.0, game::EnemyType::red, 2},
                          {20, 5.5, game::EnemyType::blue, 1},
                          {700, 30.0, game::EnemyType::white, 1},
                          {340, 250.25, game::EnemyType::pink, 1},
                          {600, 400.0, game::EnemyType::red, 1}};
    state.player_bullets_list = {{700, 500, 0, -1}, {20, 550, 1, 0}};
    state.enemy_bullets_list = {{500.5, 300.0, game::EnemyType::blue},
                                {30.0, 10.0, game::EnemyType::white}};
    ASSERT_EQ(driver.frame(1016), game::GameState::playing);
    ASSERT_EQ(state.enemies_list.size(), 5u) << "no enemy should have been hit or spawned";

    Frame golden = support::cleared_frame();
    golden.fill_rect(WHITE, 700, 490, 5, 15);
    golden.fill_rect(WHITE, 30, 550, 5, 15);
    golden.fill_rect(GREEN, 500.5, 308.0, 5, 15);
    golden.fill_rect(GREEN, 30.0, 22.0, 5, 15);
    golden.fill_rect(RED, 40, 102.0, 40, 30);
    golden.fill_rect(RED, 40, 97.0, 40, 3);
    golden.fill_rect(BLUE, 20, 7.5, 40, 30);
    golden.fill_rect(WHITE, 700, 33.0, 40, 30);
    golden.fill_rect(PINK, 340, 251.85, 40, 30);
    golden.fill_rect(RED, 600, 402.0, 40, 30);
    golden.fill_rect(RED, 600, 397.0, 20, 3);
    golden.fill_rect(WHITE, 375, 285, 50, 30);
    draw_golden(golden, game_info_texts(120, 2, "right"));
    draw_golden(golden, hp_texts(1, 3, false));
    expect_same_picture(driver.screen, golden);
}

// ---- DejaVu Sans Bold, the face that Debian's fonts-dejavu-core gives --------

constexpr const char* DEJAVU_SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Each role's pixel size in this face and one text of the role as wide and
// tall as the face makes it at that size (TTF_SizeUTF8 of SDL2_ttf 2.20.1
// and 2.24.0, Debian 12 and 13, alike). The first three roles hold every
// text at the size aimed for (0.7 pixels a nominal point: 56, 42, 28); the
// tiny font comes down from 21 to 17 px, the largest size at which
// "Amulets: 10", placed at x 680, ends inside the window (at 796; 803 at
// 18 px). The last three widths are also the sums of the face's own advance
// widths (2048 units to the em), each rounded to whole pixels at that size;
// the title is one pixel wider than its sum.
struct DejaVuRole {
    const char* name;
    FontRole role;
    int pixel_size;
    const char* text;
    int width;
    int height;
};

const DejaVuRole DEJAVU_ROLES[] = {
    {"title_font", FontRole::title_font, 56, "BRELVANE ZUREVI", 582, 66},
    {"font", FontRole::font, 42, "GAME OVER", 283, 49},
    {"small_font", FontRole::small_font, 28, "Score: 99999", 205, 33},
    {"tiny_font", FontRole::tiny_font, 17, "Amulets: 10", 116, 20},
};

const game::Fonts& dejavu_fonts() {
    support::layer();
    static const game::Fonts fonts = game::init_fonts(DEJAVU_SANS_BOLD);
    return fonts;
}

void PrintTo(const DejaVuRole& c, std::ostream* out) { *out << c.name; }

class DejaVuSizes : public ::testing::TestWithParam<DejaVuRole> {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(DEJAVU_SANS_BOLD))
            << DEJAVU_SANS_BOLD << " is missing: bash tools/deps.sh test installs fonts-dejavu-core";
    }
};

TEST_P(DejaVuSizes, EachRoleHasItsPixelSizeAndItsTextsWidth) {
    const DejaVuRole& c = GetParam();
    const game::Font& chosen = role_of(dejavu_fonts(), c.role);
    EXPECT_EQ(chosen.pixel_size(), c.pixel_size);
    EXPECT_EQ(chosen.measure(c.text), std::pair(c.width, c.height)) << c.text;
    // The layer's own font at that size, apart from the choice of size.
    EXPECT_EQ(game::Font(DEJAVU_SANS_BOLD, c.pixel_size).measure(c.text),
              std::pair(c.width, c.height))
        << c.text;
}

INSTANTIATE_TEST_SUITE_P(Roles, DejaVuSizes, ::testing::ValuesIn(DEJAVU_ROLES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Antialiasing ----------------------------------------------------------

// A text drawn in yellow over black: inside its strokes the pixels are yellow
// at full strength; along their edges, partly covered pixels are yellow
// scaled down, (v, v, 0) with v strictly between 0 and 255, in many shades,
// most of them next to the black ground. Text rendered without antialiasing
// has no such pixels; text blended at less than full strength has no full
// ones.
TEST_F(ScreensTest, TextIsAntialiasedWithItsColourAtFullStrengthInside) {
    for (const DejaVuRole& c : DEJAVU_ROLES) {
        SCOPED_TRACE(c.text);
        screen.clear();
        const game::Font& font = role_of(dejavu_fonts(), c.role);
        game::draw_text_at(screen, font, c.text, support::YELLOW, 10, 10);
        const auto black = [&](int x, int y) { return platform::pixel(screen, x, y) == BLACK; };
        int full = 0;
        int partial = 0;
        int partial_by_ground = 0;
        int other = 0;
        std::vector<bool> shades(256, false);
        for (int y = 0; y < 10 + c.height + 2; ++y) {
            for (int x = 0; x < 10 + c.width + 2; ++x) {
                const Color p = platform::pixel(screen, x, y);
                if (p == BLACK) continue;
                if (p == YELLOW) {
                    ++full;
                } else if (p.r == p.g && p.b == 0) {
                    ++partial;
                    shades[p.r] = true;
                    if (black(x - 1, y) || black(x + 1, y) || black(x, y - 1) || black(x, y + 1)) {
                        ++partial_by_ground;
                    }
                } else {
                    ++other;
                }
            }
        }
        const int ink = full + partial;
        EXPECT_EQ(other, 0) << "pixels that are not the text's colour scaled down";
        EXPECT_GT(full, ink / 5) << "too few pixels at the text's full colour";
        EXPECT_GT(partial_by_ground, ink / 10) << "too few in-between pixels along the edges";
        EXPECT_GE(std::count(shades.begin(), shades.end(), true), 32) << "too few in-between shades";
    }
}

// ---- Fits with the face the game picks -------------------------------------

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

// The longest texts that each place must hold: five-digit scores, level 3,
// 10 hit points and 10 amulets.
TEST(Fits, LevelSelectAndGameOverTextsLieInsideTheWindow) {
    std::vector<GoldenText> texts = level_select_texts();
    for (const GoldenText& t : game_over_texts(99999, 3)) texts.push_back(t);
    for (const GoldenText& t : texts) expect_inside(box_of(t), 0, 0, 799, 599, t.text);
}

TEST(Fits, HitPointLinesEndInsideTheWindow) {
    for (const GoldenText& t : hp_texts(10, 10, true)) {
        expect_inside(box_of(t), 0, 0, 799, 599, t.text);
    }
}

TEST(Fits, ShopTextsOtherThanTheTipLieInsideThePanel) {
    for (const GoldenText& t : shop_texts(10)) expect_inside(box_of(t), 150, 100, 649, 499, t.text);
}

TEST(Fits, LongestScoreStopsShortOfTheLevelText) {
    const std::vector<GoldenText> line = game_info_texts(99999, 3, "right");
    EXPECT_LT(box_of(line[0]).right(), box_of(line[1]).left);
}

}  // namespace

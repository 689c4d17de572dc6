// SPDX-License-Identifier: MIT
#include "game/ui.hpp"

#include <array>
#include <vector>

#include "game/shop.hpp"

namespace game {

namespace {

using namespace std::string_literals;

// Pixel sizes aimed for, from the nominal sizes 80, 60, 40 and 30. A face that
// runs wider than these allow is shrunk until its texts fit (`font_fits`).
constexpr std::array<int, 4> PREFERRED_PIXEL_SIZE{56, 42, 28, 21};
// The last size tried, not the first refused: `fitted_font` still builds a candidate at 8 and
// throws only on reaching 7.
constexpr int SMALLEST_LEGIBLE_SIZE = 8;

int width_of(const Font& font, std::string_view text) { return font.measure(text).first; }
// One sample stands for every line: it holds a tall letter and one that hangs below the baseline,
// so the height does not depend on the text drawn.
int height_of(const Font& font) { return font.measure("Ag").second; }

// The limit is inclusive: a text exactly `limit` pixels wide still fits.
bool fits_across(const Font& font, std::string_view text, int limit) {
    return width_of(font, text) <= limit;
}

// The 100 is the top at which `draw_level_select` places the title, so the two must change
// together. With the first level's line at 280, a title up to 180 pixels high passes.
bool title_fits(const Font& f) {
    return fits_across(f, level_select_texts().title, SCREEN_W) &&
           100 + height_of(f) <= LEVEL_LINE_TOP;
}

// Only half the height counts because the title is centred on its y, so half of it reaches up from
// there. The division rounds down, so a height of 441 still passes.
bool game_over_title_fits(const Font& f) {
    return fits_across(f, game_over_texts(WIDEST_SCORE, LEVEL_COUNT).title, SCREEN_W) &&
           height_of(f) / 2 <= 220;
}

bool small_fits(const Font& f) {
    // The loop keeps the whole returned temporary alive through its `lines` member, so each view
    // stays valid while it is measured.
    for (std::string_view line : level_select_texts().lines) {
        if (!fits_across(f, line, SCREEN_W)) return false;
    }
    const GameOverTexts over = game_over_texts(WIDEST_SCORE, LEVEL_COUNT);
    const bool game_over_lines =
        fits_across(f, over.final_score, SCREEN_W) && fits_across(f, over.again, SCREEN_W);
    const bool bottom_line_inside = QUIT_LINE_TOP + height_of(f) <= SCREEN_H;
    const bool shop_title_inside = fits_across(f, shop_texts(max_amulet_hold).title, SHOP_PANEL_W);
    bool score_clears_level = true;
    for (int level = 1; level <= LEVEL_COUNT; ++level) {
        // The score starts 10 pixels from the left and the level ends 10 from the right, as in
        // `draw_game_info`; the strict comparison leaves at least one pixel between them. Each
        // level's text is measured, as digits can differ in width. The direction is a filler,
        // since `fire_dir` is not looked at here.
        const GameInfoTexts info = game_info_texts(WIDEST_SCORE, level, Direction::up);
        score_clears_level = score_clears_level &&
                             10 + width_of(f, info.score) < SCREEN_W - 10 - width_of(f, info.level);
    }
    return game_over_lines && bottom_line_inside && shop_title_inside && score_clears_level;
}

// These lines start at a fixed x instead of being centred, so that x is added to the width before
// comparing with the right edge. The largest values are used so that the chosen size need not
// change during play.
bool tiny_fits(const Font& f) {
    const HpTexts hp = hp_texts(max_hp, max_amulet_hold);
    const bool hp_lines = HP_LINE_X + width_of(f, hp.hp) <= SCREEN_W &&
                          AMULET_LINE_X + width_of(f, hp.amulets) <= SCREEN_W;
    const ShopTexts shop = shop_texts(max_amulet_hold);
    for (std::string_view line : shop.items) {
        if (SHOP_TEXT_X + width_of(f, line) > SHOP_PANEL_X + SHOP_PANEL_W) return false;
    }
    return hp_lines && fits_across(f, shop.close, SHOP_PANEL_W);
}

// Steps down one pixel size at a time from the preferred one, so the result is the largest size,
// up to that one, that passes `font_fits`. The role is the index into `PREFERRED_PIXEL_SIZE`, so
// the enum's order must match the array's. The tiny font, for example, tries 21, 20 and so on down
// to 8.
Font fitted_font(const platform::FaceFile& face, FontRole role) {
    int size = PREFERRED_PIXEL_SIZE[static_cast<std::size_t>(role)];
    Font candidate(face, size);
    while (!font_fits(role, candidate)) {
        if (--size < SMALLEST_LEGIBLE_SIZE) {
            throw platform::Error("no usable font: the texts do not fit in '" + face.path() +
                                  "' at a legible size");
        }
        candidate = Font(face, size);
    }
    return candidate;
}

}  // namespace

bool font_fits(FontRole role, const Font& candidate) {
    switch (role) {
    case FontRole::title_font: return title_fits(candidate);
    case FontRole::font: return game_over_title_fits(candidate);
    case FontRole::small_font: return small_fits(candidate);
    case FontRole::tiny_font: return tiny_fits(candidate);
    }
    // Reached only by a value without a case above. Such a role would fit at no size, and
    // `fitted_font` would end in its error.
    return false;
}

Fonts init_fonts() { return init_fonts(platform::default_face_file()); }

Fonts init_fonts(const std::string& face_file) {
    const platform::FaceFile face(face_file);  // read once for all four fonts and their candidates
    // Each role is fitted on its own, so one font may shrink while the others keep their preferred
    // size. If one cannot fit, the exception leaves no partial set behind.
    return Fonts{fitted_font(face, FontRole::title_font), fitted_font(face, FontRole::font),
                 fitted_font(face, FontRole::small_font), fitted_font(face, FontRole::tiny_font)};
}

void draw_text_at(Frame& screen, const Font& font, std::string_view text, Color color, int x,
                  int y) {
    screen.draw_text(screen.text_image(font, text, color), x, y);
}

void draw_text_centred_across(Frame& screen, const Font& font, std::string_view text, Color color,
                              int top) {
    const platform::TextImage& image = screen.text_image(font, text, color);
    screen.draw_text(image, centred_left(image.width()), top);
}

// Both halves round down: an image 31 pixels high starts 15 above `cy`, which puts the odd pixel
// below the centre.
void draw_text_centred_on(Frame& screen, const Font& font, std::string_view text, Color color,
                          int cx, int cy) {
    const platform::TextImage& image = screen.text_image(font, text, color);
    screen.draw_text(image, cx - image.width() / 2, cy - image.height() / 2);
}

std::string press(Action action) { return "Press "s + std::string(key_label(action)); }

LevelSelectTexts level_select_texts() {
    LevelSelectTexts texts{"BRELVANE ZUREVI", {}};
    for (int level = 1; level <= LEVEL_COUNT; ++level) {
        // Levels count from 1 and slots from 0, so level 1 fills slot 0 and the last slot stays
        // free for the quit line. The dereference needs `level_action` to yield an action for
        // every level up to LEVEL_COUNT.
        texts.lines[static_cast<std::size_t>(level - 1)] =
            press(*level_action(level)) + " - Level " + std::to_string(level) + " (" +
            std::string(LEVELS(level).difficulty) + ")";
    }
    texts.lines.back() = "Press ESC to Quit";
    return texts;
}

namespace {

// The level's line, the same on the information line and the game-over screen.
std::string level_text(int current_level) { return "Level: " + std::to_string(current_level); }

}  // namespace

GameInfoTexts game_info_texts(int score, int current_level, Direction dir) {
    // The values fill the struct in the order its fields are declared. All three are strings, so
    // reordering the fields would still compile but swap the texts on screen.
    return {"Score: " + std::to_string(score), level_text(current_level),
            "Fire Dir: "s + std::string(direction_name(dir))};
}

GameOverTexts game_over_texts(int score, int current_level) {
    // The title is a view of a literal, so it stays valid after the return; a string built here
    // would leave it dangling.
    return {"GAME OVER", "Final Score: " + std::to_string(score), level_text(current_level),
            press(Action::back) + " to Select Level Again"};
}

void draw_level_select(Frame& screen, const Font& title_font, const Font& small_font) {
    const LevelSelectTexts texts = level_select_texts();
    draw_text_centred_across(screen, title_font, texts.title, BLUE, 100);
    for (int level = 1; level <= LEVEL_COUNT; ++level) {
        // Level 1 is drawn at 280, level 2 at 340, and so on by LEVEL_LINE_STEP.
        draw_text_centred_across(screen, small_font, texts.lines[static_cast<std::size_t>(level - 1)],
                                 WHITE, LEVEL_LINE_TOP + (level - 1) * LEVEL_LINE_STEP);
    }
    draw_text_centred_across(screen, small_font, texts.lines.back(), WHITE, QUIT_LINE_TOP);
}

void draw_game_info(Frame& screen, const Font& small_font, const Font& tiny_font, int score,
                    int current_level, const Player& player) {
    const GameInfoTexts texts = game_info_texts(score, current_level, player.current_dir);
    draw_text_at(screen, small_font, texts.score, WHITE, 10, 10);
    // The image is fetched before placing because its width decides where it starts: the right
    // edge stays 10 pixels from the screen's, however long the text.
    const platform::TextImage& level = screen.text_image(small_font, texts.level, BLUE);
    screen.draw_text(level, SCREEN_W - level.width() - 10, 10);
    draw_text_at(screen, tiny_font, texts.fire_dir, YELLOW, 10, 40);
}

void draw_game_over(Frame& screen, const Font& font, const Font& small_font, int score,
                    int current_level) {
    constexpr int cx = SCREEN_W / 2;
    constexpr int cy = SCREEN_H / 2;
    const GameOverTexts texts = game_over_texts(score, current_level);
    // The four centres lie 60 pixels apart, from 80 above the middle to 100 below, so a change of
    // font size leaves them in place.
    draw_text_centred_on(screen, font, texts.title, RED, cx, cy - 80);
    draw_text_centred_on(screen, small_font, texts.final_score, WHITE, cx, cy - 20);
    draw_text_centred_on(screen, small_font, texts.level, BLUE, cx, cy + 40);
    draw_text_centred_on(screen, small_font, texts.again, WHITE, cx, cy + 100);
}

}  // namespace game

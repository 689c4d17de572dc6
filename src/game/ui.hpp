// SPDX-License-Identifier: MIT
// The font set and the screens outside the shop: level select, the
// information line during play and the game-over screen.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "game/player.hpp"
#include "game/settings.hpp"

namespace game {

using platform::Font;

enum class FontRole { title_font, font, small_font, tiny_font };

struct Fonts {
    Font title_font;
    Font font;
    Font small_font;
    Font tiny_font;
};

// The four fonts of the system's default sans-serif bold face.
Fonts init_fonts();
// The same from a given face file (tests, tools).
Fonts init_fonts(const std::string& face_file);

// Whether every text that the game writes in `role` fits its place when
// rendered with `candidate`. Pixel sizes are chosen to satisfy this.
bool font_fits(FontRole role, const Font& candidate);

// The three ways a text is placed. Halves round down, so an odd width puts
// its extra pixel right of the centre.
constexpr int centred_left(int width) { return SCREEN_W / 2 - width / 2; }
void draw_text_at(Frame& screen, const Font& font, std::string_view text, Color color, int x, int y);
void draw_text_centred_across(Frame& screen, const Font& font, std::string_view text, Color color,
                              int top);
void draw_text_centred_on(Frame& screen, const Font& font, std::string_view text, Color color,
                          int cx, int cy);

// Each screen's texts, made in one place: for drawing them, and for fitting
// the fonts, which are fitted to the widest values a text can show.
constexpr int WIDEST_SCORE = 99999;

// "Press B": how a screen tells the player a key, named as ACTIONS labels it
// (the level-select screen's "Press ESC to Quit" keeps its own word).
std::string press(Action action);

// The level-select screen's lines: one a level, 60 pixels apart, and how to
// quit at the foot.
constexpr int LEVEL_LINE_TOP = 280;
constexpr int LEVEL_LINE_STEP = 60;
constexpr int QUIT_LINE_TOP = 520;
static_assert(LEVEL_LINE_TOP + LEVEL_COUNT * LEVEL_LINE_STEP <= QUIT_LINE_TOP,
              "the level-select screen has no room for another level's line");

struct LevelSelectTexts {
    std::string_view title;
    std::array<std::string, LEVEL_COUNT + 1> lines;  // each level, then how to quit
};
LevelSelectTexts level_select_texts();

struct GameInfoTexts {
    std::string score;
    std::string level;
    std::string fire_dir;
};
GameInfoTexts game_info_texts(int score, int current_level, Direction dir);

struct GameOverTexts {
    std::string_view title;
    std::string final_score;
    std::string level;
    std::string again;
};
GameOverTexts game_over_texts(int score, int current_level);

void draw_level_select(Frame& screen, const Font& title_font, const Font& small_font);
void draw_game_info(Frame& screen, const Font& small_font, const Font& tiny_font, int score,
                    int current_level, const Player& player);
void draw_game_over(Frame& screen, const Font& font, const Font& small_font, int score,
                    int current_level);

}  // namespace game

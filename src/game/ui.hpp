// SPDX-License-Identifier: MIT
// The font set and the screens outside the shop: level select, the
// information line during play and the game-over screen.
#pragma once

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

void draw_level_select(Frame& screen, const Font& title_font, const Font& small_font);
void draw_game_info(Frame& screen, const Font& small_font, const Font& tiny_font, int score,
                    int current_level, const Player& player);
void draw_game_over(Frame& screen, const Font& font, const Font& small_font, int score,
                    int current_level);

}  // namespace game

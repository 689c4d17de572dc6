// SPDX-License-Identifier: MIT
// The game's icon: a square crop of a frame of play, the ship firing at a
// red enemy while a blue one shoots back, in the game's own sizes and
// colours. One list of rectangles makes every icon: the window's, drawn in
// memory at start-up, and the desktop's PNG and SVG files (tools/icons).
#pragma once

#include <array>

#include "game/settings.hpp"

namespace game {

// The icon is ICON_UNITS x ICON_UNITS game pixels, on the cleared black frame.
constexpr int ICON_UNITS = 128;

struct IconRect {
    Color color;
    int x;
    int y;
    int w;
    int h;
};

// Back to front. The red enemy has lost one of its two hit points, so its
// health bar is half wide; the player bullet and the two blue shots are in
// flight, one step apart from where they were fired.
constexpr std::array<IconRect, 8> ICON_RECTS{{
    {RED, 6, 14, ENEMY_W, ENEMY_H},
    {RED, 6, 9, ENEMY_W / 2, 3},
    {BLUE, 82, 8, ENEMY_W, ENEMY_H},
    {GREEN, 95, 54, BULLET_W, BULLET_H},
    {GREEN, 105, 54, BULLET_W, BULLET_H},
    {PINK, 96, 108, ENEMY_W, ENEMY_H},
    {WHITE, 39, 58, BULLET_W, BULLET_H},
    {WHITE, 16, 92, PLAYER_W, PLAYER_H},
}};

// Clears the square frame to black and draws the icon over all of it,
// scaled from ICON_UNITS; each edge is floored like every other box.
void draw_icon(platform::Frame& frame);

// The side of the window's icon, in pixels.
constexpr int WINDOW_ICON_SIZE = 64;

// Draws the icon in memory and gives it to the window.
void set_window_icon(platform::Frame& window);

}  // namespace game
